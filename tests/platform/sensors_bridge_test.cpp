// The bridge's rules over a fake sensor list: slots, map file, options, images, /proc.
#include <gtest/gtest.h>

#include "bridge.h"
#include "fakes/fake_shared_memory.h"
#include "fakes/fakes.h"
#include "sources/mbm.h"

namespace pixelune::sensors {
namespace {

Reading T(const char* chip, const char* label, double v) {
  return {Kind::Temp, chip, label, v};
}
Reading V(const char* chip, const char* label, double v) {
  return {Kind::Volt, chip, label, v};
}
Reading F(const char* chip, const char* label, double v) {
  return {Kind::Fan, chip, label, v};
}

// A board: coretemp with a package and 11 cores, a Super I/O chip with voltages and fans.
std::vector<Reading> Board() {
  // Thirteen temperatures for ten slots: the package, eleven cores, and SYSTIN further down.
  // Voltages and fans are interleaved after them, so a slot counter shared between kinds would
  // show up in the tests.
  std::vector<Reading> r = {T("coretemp-isa-0000", "Package id 0", 48.6)};
  for (int core = 0; core < 11; ++core)
    r.push_back({Kind::Temp, "coretemp-isa-0000", "Core " + std::to_string(core), 40.0 + core});
  r.push_back(V("nct6775-isa-0290", "Vcore", 1.125));
  r.push_back(F("nct6775-isa-0290", "CPU Fan", 1210.4));
  r.push_back(T("nct6775-isa-0290", "SYSTIN", 31));
  r.push_back(V("nct6775-isa-0290", "+3.3V", 3.344));
  r.push_back(F("nct6775-isa-0290", "Chassis Fan", 850));
  return r;
}

// One word per reading, in reading order: its slot key, or "-" when it got none. This lets a test
// compare a whole assignment as one string.
std::string Keys(const std::vector<std::optional<Slot>>& slots) {
  std::string out;
  for (const auto& s : slots) out += (out.empty() ? "" : " ") + (s ? SlotKey(*s) : "-");
  return out;
}

TEST(BridgeSlots, EachKindFillsItsSlotsInLibsensorsOrder) {
  // The package takes temp1 and Core 0 to Core 8 take temp2 to temp10, so Core 9 and Core 10 get
  // none. SYSTIN, the 15th reading, gets none either, while the voltages and fans around it still
  // count from 1.
  EXPECT_EQ(Keys(AssignSlots(Board(), std::nullopt)),
            "temp1 temp2 temp3 temp4 temp5 temp6 temp7 temp8 temp9 temp10 - - "
            "volt1 fan1 - volt2 fan2");
  EXPECT_EQ(Keys(AssignSlots({}, std::nullopt)), "");
  // --list shows where each one went, and the ones left without a slot.
  const std::string list = ListText(Board(), AssignSlots(Board(), std::nullopt), 2400, 5);
  EXPECT_NE(list.find("temp1   coretemp-isa-0000/Package id 0"), std::string::npos) << list;
  EXPECT_NE(list.find("-       coretemp-isa-0000/Core 10"), std::string::npos) << list;
  EXPECT_NE(list.find("fan2    nct6775-isa-0290/Chassis Fan"), std::string::npos) << list;
  EXPECT_NE(list.find("freq    Fréquence du processeur"), std::string::npos) << list;
  EXPECT_EQ(list.find(kNoChips), std::string::npos) << list;
}

TEST(BridgeSlots, AMapPlacesOnlyTheSensorsItNames) {
  // The text mixes CRLF and LF endings, a comment, and spaces around the key and the name. A
  // sensor may be named with its chip, as SYSTIN is, or by its label alone.
  const auto parsed = ParseMap(
      "# my board\r\n"
      "temp1 = nct6775-isa-0290/SYSTIN\r\n"
      "temp2=Package id 0\n"
      "  temp10 = Core 10  \n"
      "fan3 = Chassis Fan\n"
      "volt1 = CPU Fan\n"  // a fan is no voltage: the slot stays unused
      "temp4 = nct6775-isa-0290/Nothing\n");
  // The message is evaluated only when the assertion fails, and the variant then holds the string
  // that std::get asks for.
  ASSERT_TRUE(std::holds_alternative<SensorMap>(parsed)) << std::get<std::string>(parsed);
  const SensorMap& map = std::get<SensorMap>(parsed);
  // Keys follows the order of the readings, not of the map: Package id 0 gives temp2, ten cores
  // give "-", Core 10 gives temp10, and SYSTIN gives temp1 near the end. Sensors the map leaves
  // out do not fill free slots.
  EXPECT_EQ(Keys(AssignSlots(Board(), map)), "temp2 - - - - - - - - - - temp10 - - temp1 - fan3");
  // An entry counts as unmatched when its sensor is of another kind (volt1) as well as when no
  // sensor has that name (temp4).
  const auto unmatched = UnmatchedEntries(Board(), map);
  ASSERT_EQ(unmatched.size(), 2u);
  EXPECT_EQ(SlotKey(unmatched[0].slot), "volt1");
  EXPECT_EQ(SlotKey(unmatched[1].slot), "temp4");
}

TEST(BridgeMap, BadLinesAreRefusedWithTheirNumber) {
  const struct {
    const char* text;
    const char* problem;
  } cases[] = {
      {"temp1 Core 0\n", "ligne 1 : attendu EMPLACEMENT = CAPTEUR"},
      {"\n# c\ntemp11 = Core 0\n", "ligne 3 : emplacement inconnu « temp11 »"},
      {"temp01 = Core 0\n", "ligne 1 : emplacement inconnu « temp01 »"},
      {"freq = Core 0\n", "ligne 1 : emplacement inconnu « freq »"},
      {"fan1 =   \n", "ligne 1 : aucun capteur pour fan1"},
      {"fan1 = A\nfan1 = B\n", "ligne 2 : fan1 est déjà donné ligne 1"},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseMap(c.text);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.text;
    // Only the beginning is compared, so a message may go on after the expected text.
    EXPECT_EQ(std::get<std::string>(parsed).rfind(c.problem, 0), 0u)
        << c.text << " -> " << std::get<std::string>(parsed);
  }
}

std::variant<Options, std::string> Parse(std::vector<std::string> args) {
  return ParseOptions(args);
}

TEST(BridgeOptions, SetNameAndIntervalAreRead) {
  const auto parsed = Parse({"--set",        "temp3=255",
                             "--set",        "volt1=1.125",
                             "--set",        "fan2=2100",
                             "--set",        "freq=1800",
                             "--set",        "charge=12.5",
                             "--name",       "temp1=CPU",
                             "--name",       "fan1=Bo\xC3\xAEtier de l'unit\xC3\xA9",
                             "--interval",   "250",
                             "--map",        "my.map",
                             "--shm-prefix", "test-1."});
  ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<std::string>(parsed);
  const Options& o = std::get<Options>(parsed);
  EXPECT_EQ(o.intervalMs, 250);
  EXPECT_EQ(o.mapFile, "my.map");
  EXPECT_EQ(o.prefix, "test-1.");
  // Overrides are keyed by kind and slot number, counted from 1 as in the option's key.
  EXPECT_EQ(o.overrides.values.at({Kind::Temp, 3}), 255);
  EXPECT_EQ(o.overrides.values.at({Kind::Volt, 1}), 1.125);
  EXPECT_EQ(o.overrides.values.at({Kind::Fan, 2}), 2100);
  EXPECT_EQ(o.overrides.freq, 1800);
  EXPECT_EQ(o.overrides.charge, 12.5);
  EXPECT_EQ(o.overrides.names.at({Kind::Temp, 1}), "CPU");
  // The name is converted from UTF-8 before it is cut: the two bytes C3 AE become the single EE,
  // and the 11 bytes are counted after that. Cutting first would lose the final space.
  EXPECT_EQ(o.overrides.names.at({Kind::Fan, 1}), "Bo\xEEtier de ");  // Windows-1252, 11 bytes
  EXPECT_EQ(std::get<Options>(Parse({})).intervalMs, 1000);
}

TEST(BridgeOptions, BadOptionsAreRefusedClearly) {
  // Some values are refused although they look close to good ones: 99 is under the shortest
  // interval, temp1=4.5 is not a whole number, volt1=1,125 has a comma, and nan is no voltage.
  // volt1 is a key for --set but not for --name. An empty --map is reported like a missing value.
  const struct {
    std::vector<std::string> args;
    const char* problem;
  } cases[] = {
      {{"--bogus"}, "option inconnue : « --bogus »"},
      {{"--interval"}, "l'option --interval demande une valeur"},
      {{"--interval", "abc"}, "valeur incorrecte pour --interval : « abc » (attendu : des milli"},
      {{"--interval", "0"}, "valeur incorrecte pour --interval : « 0 »"},
      {{"--interval", "99"}, "valeur incorrecte pour --interval : « 99 »"},
      {{"--interval", "500", "--interval", "600"}, "l'option --interval est donnée deux fois"},
      {{"--set", "temp1"}, "valeur incorrecte pour --set : « temp1 » (attendu : CLÉ=VALEUR"},
      {{"--set", "temp11=3"}, "valeur incorrecte pour --set : « temp11=3 » (attendu : une clé"},
      {{"--set", "temp1=4.5"}, "valeur incorrecte pour --set : « temp1=4.5 » (attendu : temp en"},
      {{"--set", "fan1=fast"}, "valeur incorrecte pour --set : « fan1=fast » (attendu : fan en"},
      {{"--set", "volt1=1,125"},
       "valeur incorrecte pour --set : « volt1=1,125 » (attendu : une "
       "tension en volts, nombre avec un point"},
      {{"--set", "volt1=nan"},
       "valeur incorrecte pour --set : « volt1=nan » (attendu : une tension"},
      {{"--set", "freq=-5"}, "valeur incorrecte pour --set : « freq=-5 » (attendu : freq en MHz"},
      {{"--set", "charge="}, "valeur incorrecte pour --set : « charge= » (attendu : charge en"},
      {{"--name", "volt1=Vcore"},
       "valeur incorrecte pour --name : « volt1=Vcore » (attendu : une clé"},
      {{"--name", "CPU"}, "valeur incorrecte pour --name : « CPU » (attendu : CLÉ=NOM"},
      {{"--shm-prefix", "../etc/"}, "valeur incorrecte pour --shm-prefix : « ../etc/ »"},
      {{"--map", ""}, "l'option --map demande une valeur"},
  };
  for (const auto& c : cases) {
    const auto parsed = Parse(c.args);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.args[0];
    EXPECT_EQ(std::get<std::string>(parsed).rfind(c.problem, 0), 0u)
        << std::get<std::string>(parsed);
  }
}

// The images as the reader of the app sees them.
struct ReadBack {
  // Members are initialised in the order they are declared, so shm and prompts must stay above the
  // reader that is built from them.
  testkit::FakeSharedMemory shm;
  testkit::FakePrompts prompts;
  MbmReader reader{shm, prompts};
  explicit ReadBack(const Published& p) {
    shm.segments[kMbmDataSegment] = DataImage(p);
    shm.segments[kMbmNamesSegment] = NamesImage(p);
  }
};

TEST(BridgeImages, ReadingsAndOverridesReachTheReaderInItsLayout) {
  const auto board = Board();
  Overrides o;
  // By the default assignment temp3 is Core 1 and fan2 is Chassis Fan; these values replace their
  // readings of 41 and 850.
  o.values[{Kind::Temp, 3}] = 255;
  o.values[{Kind::Fan, 2}] = 2100;
  o.names[{Kind::Fan, 1}] = "Boitier";
  const Published p = Compose(board, AssignSlots(board, std::nullopt), o, 2400, 37.25);
  EXPECT_EQ(DataImage(p).size(), kDataImageSize);
  EXPECT_EQ(NamesImage(p).size(), kNamesImageSize);
  ReadBack r(p);
  EXPECT_EQ(r.reader.MbmSensorValue(1, MbmKind::Temp), 49);  // 48.6 to whole degrees
  EXPECT_EQ(r.reader.MbmSensorValue(3, MbmKind::Temp), 0);   // fixed at 255
  // temp10 is Core 8, so 40 + 8; the cores beyond it have no slot.
  EXPECT_EQ(r.reader.MbmSensorValue(10, MbmKind::Temp), 48);
  // Two decimals survive: 1.125 comes back as 1.12, not 1.13, and 3.344 as 3.34.
  EXPECT_EQ(r.reader.MbmSensorValue(1, MbmKind::Volt), 1.12);
  EXPECT_EQ(r.reader.MbmSensorValue(2, MbmKind::Volt), 3.34);
  EXPECT_EQ(r.reader.MbmSensorValue(3, MbmKind::Volt), 0);  // unused slot: 255.0
  EXPECT_EQ(r.reader.MbmSensorValue(1, MbmKind::Fan), 1210);
  EXPECT_EQ(r.reader.MbmSensorValue(2, MbmKind::Fan), 2100);
  EXPECT_EQ(r.reader.MbmSensorValue(3, MbmKind::Fan), 0);
  EXPECT_EQ(r.reader.MbmSensorValue(1, MbmKind::Freq), 2400);
  EXPECT_EQ(r.reader.MbmSensorValue(1, MbmKind::Charge), 37.25);
  // The lists are indexed by slot number, from 1. The cut leaves "Package id " with a space at its
  // end, which the list does not show. "Chassis Fan" is exactly 11 bytes and stays whole; setting
  // the value of fan2 left its name alone.
  const MbmLists lists = r.reader.FillMbmLists();
  EXPECT_EQ(lists.temp[1], "1 : Package id");  // cut to 11 bytes
  EXPECT_EQ(lists.temp[2], "2 : Core 0");
  EXPECT_EQ(lists.fan[1], "1 : Boitier");
  EXPECT_EQ(lists.fan[2], "2 : Chassis Fan");
  EXPECT_EQ(lists.fan[3], "3 : -1");  // an unused name is blank
  EXPECT_TRUE(r.prompts.messages.empty());
}

TEST(BridgeImages, WithoutChipsOnlyCpuSpeedAndLoadArePublished) {
  const Published p = Compose({}, {}, {}, 1800, 12.5);
  const auto data = DataImage(p);
  ReadBack r(p);
  for (int n = 1; n <= 10; ++n) {
    // Temperature entries are 4 bytes apart, so this looks at offsets 0, 4 and on to 36. An empty
    // slot holds 255 there, which the reader turns into 0.
    EXPECT_EQ(data[static_cast<std::size_t>(4 * (n - 1))], 255);
    EXPECT_EQ(r.reader.MbmSensorValue(n, MbmKind::Temp), 0);
    EXPECT_EQ(r.reader.MbmSensorValue(n, MbmKind::Volt), 0);
    EXPECT_EQ(r.reader.MbmSensorValue(n, MbmKind::Fan), 0);
  }
  EXPECT_EQ(r.reader.MbmSensorValue(1, MbmKind::Freq), 1800);
  EXPECT_EQ(r.reader.MbmSensorValue(1, MbmKind::Charge), 12.5);
  EXPECT_EQ(r.reader.FillMbmLists().temp[1], "1 : -1");
  // The notice depends on there being no readings; the CPU speed and load given here do not
  // suppress it.
  EXPECT_NE(ListText({}, {}, 1800, 12.5).find(kNoChips), std::string::npos);
}

TEST(BridgeCpu, ProcFilesAreRead) {
  // Only the summed "cpu" line counts, not cpu0. Its total is 100 + 50 + 800 + 50 = 1000, and idle
  // takes the fourth and fifth figures, 800 + 50 = 850. The second sample gives 1200 and 970, so
  // 200 passed, 120 of them idle.
  const std::string stat1 = "cpu  100 0 50 800 50 0 0 0 0 0\ncpu0 50 0 25 400 25 0 0 0 0 0\n";
  const std::string stat2 = "cpu  160 0 70 900 70 0 0 0 0 0\ncpu0 80 0 35 450 35 0 0 0 0 0\n";
  const auto a = ParseProcStat(stat1), b = ParseProcStat(stat2);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->total, 1000u);
  EXPECT_EQ(a->idle, 850u);
  EXPECT_DOUBLE_EQ(LoadPercent(*a, *b), 40.0);  // 80 busy of 200
  EXPECT_EQ(LoadPercent(*b, *b), 0);            // no time passed
  EXPECT_EQ(LoadPercent(*b, *a), 0);            // counters went back
  // No result comes from a text without a cpu line, nor from one with a figure that is not a
  // number.
  EXPECT_FALSE(ParseProcStat("intr 5\n"));
  EXPECT_FALSE(ParseProcStat("cpu  1 x 3 4\n"));

  // cpufreq gives kHz, rounded to the nearest MHz: 799999 becomes 800, where cutting would give
  // 799.
  EXPECT_EQ(MhzFromCpufreq("2400000\n"), 2400);
  EXPECT_EQ(MhzFromCpufreq("799999\n"), 800);
  EXPECT_FALSE(MhzFromCpufreq("<unknown>\n"));
  // The first "cpu MHz" line is taken, neither the highest nor the average.
  EXPECT_EQ(MhzFromCpuinfo("processor\t: 0\ncpu MHz\t\t: 2095.076\ncpu MHz\t\t: 3000.000\n"), 2095);
  EXPECT_FALSE(MhzFromCpuinfo("processor\t: 0\n"));
}

}  // namespace
}  // namespace pixelune::sensors
