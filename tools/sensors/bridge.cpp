/*
 * Converts sensor readings, processor figures and command-line overrides into the fixed byte
 * layouts of Motherboard Monitor's shared memory. ParseOptions checks the arguments and collects
 * the overrides, Compose merges them with the readings into a Published, and DataImage and
 * NamesImage turn that into bytes. The processor's load comes from two ParseProcStat samples
 * handed to LoadPercent, older first. The functions work on text and values passed in and keep no
 * state between calls; opening files and shared memory is left to the caller.
 */
#include "bridge.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "command_line.h"
#include "common/cp1252.h"
#include "common/numbers.h"
#include "common/text_lines.h"

namespace pixelune::sensors {
namespace {

// The whole text must be one finite number with a point: "12.5" passes, while "12,5" is refused
// because parsing stops at the comma. from_chars ignores the locale but accepts "inf" and "nan",
// hence the isfinite test.
std::optional<double> ParseReal(std::string_view s) {
  double v = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

// Rounds halves away from zero, so 45.5 gives 46 and -45.5 gives -46. The limits are tested before
// the cast because casting a double outside the integer's range is undefined.
std::int32_t ToInt32(double v) {
  if (!std::isfinite(v)) return kUnused;
  const double r = std::round(v);
  if (r < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (r > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

// Writes the low byte first whatever the machine's own order: 300 becomes 2C 01 00 00. Nothing
// checks the bounds, so `at` + 4 must lie within `out`.
void PutInt32(std::vector<std::uint8_t>& out, std::size_t at, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// Stores the bit pattern of the double, not a rounded number, low byte first. The caller must
// leave 8 bytes from `at`.
void PutDouble(std::vector<std::uint8_t>& out, std::size_t at, double v) {
  const auto u = std::bit_cast<std::uint64_t>(v);
  for (std::size_t i = 0; i < 8; ++i) out[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// `field` counts names, not bytes: field 2 starts at 2 * kNameLength. Short names are filled up
// with blanks and no terminator is written, so a name may use the full width.
void PutName(std::vector<std::uint8_t>& out, std::size_t field, const std::string& name) {
  const std::size_t at = field * kNameLength;
  for (std::size_t i = 0; i < kNameLength; ++i)
    out[at + i] = static_cast<std::uint8_t>(i < name.size() ? name[i] : ' ');
}

std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

}  // namespace

// Slots that neither a sensor nor an override fills keep this marker, which tells them apart from
// a real reading of 0.
Published::Published() {
  temp.fill(kUnused);
  fan.fill(kUnused);
  volt.fill(static_cast<double>(kUnused));
}

// Converting comes before cutting: Windows-1252 has one byte per character, so the cut cannot
// split one, as it could in UTF-8 where "é" takes two bytes.
std::string NameField(std::string_view utf8) {
  std::string name = Utf8ToCp1252(utf8);
  if (name.size() > kNameLength) name.resize(kNameLength);
  return name;
}

// Later steps overwrite earlier ones: sensors first, then the overrides, so a value or name from
// the command line wins. The two are independent: overriding temp1's value keeps the name its
// sensor gave it.
Published Compose(const std::vector<Reading>& readings,
                  const std::vector<std::optional<Slot>>& slots, const Overrides& overrides,
                  std::optional<std::int32_t> cpuMhz, double cpuLoad) {
  Published p;
  const auto put = [&p](const Slot& slot, double value) {
    // Slot numbers start at 1, so temp1 is index 0. Numbers must be from 1 to kSlots: a 0 would
    // wrap to a huge index.
    const auto i = static_cast<std::size_t>(slot.second - 1);
    switch (slot.first) {
      case Kind::Temp:
        p.temp[i] = ToInt32(value);
        break;
      case Kind::Fan:
        p.fan[i] = ToInt32(value);
        break;
      case Kind::Volt:
        p.volt[i] = std::isfinite(value) ? value : kUnused;
        break;
    }
  };
  // Null for a voltage, which has no name in the layout; both callers below test for it.
  const auto name = [&p](const Slot& slot) -> std::string* {
    const auto i = static_cast<std::size_t>(slot.second - 1);
    return slot.first == Kind::Temp  ? &p.tempNames[i]
           : slot.first == Kind::Fan ? &p.fanNames[i]
                                     : nullptr;
  };
  // slots[i] belongs to readings[i], and readings beyond the shorter list are ignored. If two
  // readings share a slot, the later one stays.
  for (std::size_t i = 0; i < readings.size() && i < slots.size(); ++i) {
    if (!slots[i]) continue;
    put(*slots[i], readings[i].value);
    if (std::string* n = name(*slots[i])) *n = NameField(readings[i].label);
  }
  // This also fills slots to which no sensor was assigned.
  for (const auto& [slot, value] : overrides.values) put(slot, value);
  for (const auto& [slot, text] : overrides.names)
    if (std::string* n = name(slot)) *n = text;
  // An unknown frequency is published as 0, not as kUnused.
  p.freq = overrides.freq ? *overrides.freq : cpuMhz.value_or(0);
  p.charge = overrides.charge ? *overrides.charge : cpuLoad;
  return p;
}

// Places each value at its offset in the layout: the third temperature goes to kTemperatureAt + 8,
// the third voltage to kVoltageAt + 16. Bytes that no field covers stay zero.
std::vector<std::uint8_t> DataImage(const Published& p) {
  std::vector<std::uint8_t> out(kDataImageSize, 0);
  for (std::size_t i = 0; i < kSlots; ++i) {
    PutInt32(out, mbm_wire::kTemperatureAt + 4 * i, p.temp[i]);
    PutDouble(out, mbm_wire::kVoltageAt + 8 * i, p.volt[i]);
    PutInt32(out, mbm_wire::kFanAt + 4 * i, p.fan[i]);
  }
  PutInt32(out, mbm_wire::kCpuSpeedAt, p.freq);
  PutDouble(out, mbm_wire::kCpuLoadAt, p.charge);
  return out;
}

// Starts out as blanks, so any field not written reads as an empty name. Fan names begin at field
// kFanNamesField.
std::vector<std::uint8_t> NamesImage(const Published& p) {
  std::vector<std::uint8_t> out(kNamesImageSize, ' ');
  for (std::size_t i = 0; i < kSlots; ++i) {
    PutName(out, i, p.tempNames[i]);
    PutName(out, mbm_wire::kFanNamesField + i, p.fanNames[i]);
  }
  return out;
}

// Adds up the time counters of the line for all processors. "cpu  10 0 5 80 5 0 0 0" gives a total
// of 100 and an idle time of 85, waiting for I/O being counted as idle.
std::optional<CpuTimes> ParseProcStat(std::string_view text) {
  while (!text.empty()) {
    const auto eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    // The blank after "cpu" matters: it leaves out the lines of single processors, such as "cpu0".
    if (line.substr(0, 4) != "cpu ") continue;
    // user nice system idle iowait irq softirq steal; guest time is already in user.
    std::uint64_t field[8] = {};
    std::size_t count = 0;
    std::string_view rest = line.substr(4);
    while (count < 8) {
      // Skips any run of blanks, such as the two that follow "cpu" in the total's line.
      rest = TrimBlanks(rest);
      if (rest.empty()) break;
      const auto end = rest.find(' ');
      const auto v = ParseWhole(rest.substr(0, end));
      // A counter that is no number makes the whole text fail rather than give a wrong total.
      if (!v || *v < 0) return std::nullopt;
      field[count++] = static_cast<std::uint64_t>(*v);
      rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    }
    // Without the fourth counter there is no idle time. With exactly four, the I/O wait simply
    // stays 0.
    if (count < 4) return std::nullopt;
    CpuTimes t;
    for (std::size_t i = 0; i < count; ++i) t.total += field[i];
    t.idle = field[3] + field[4];
    return t;
  }
  return std::nullopt;
}

// The counters run since the start of the system, so the load is the busy share of the difference.
// From total 1000, idle 800 to total 1200, idle 900, 100 of 200 units were idle: 50 %.
double LoadPercent(const CpuTimes& before, const CpuTimes& after) {
  // The counters are unsigned, so a step backwards would wrap to a huge difference. Equal totals
  // would divide by zero.
  if (after.total <= before.total || after.idle < before.idle) return 0;
  const double total = static_cast<double>(after.total - before.total);
  const double idle = static_cast<double>(after.idle - before.idle);
  // Idle time may have grown by more than the total, as when another counter fell; the clamp then
  // gives 0 instead of a negative load.
  return std::clamp(100.0 * (total - idle) / total, 0.0, 100.0);
}

// The text is in kHz: "3400000" gives 3400. Zero, negative or unreadable text counts as unknown.
std::optional<std::int32_t> MhzFromCpufreq(std::string_view text) {
  const auto khz = ParseWhole(TrimBlanks(text));
  if (!khz || *khz <= 0) return std::nullopt;
  return ToInt32(static_cast<double>(*khz) / 1000.0);
}

// Takes the first "cpu MHz" line, so one processor stands for all: "cpu MHz : 3399.998" gives
// 3400. If that line's value is bad the result is unknown; later lines are not tried.
std::optional<std::int32_t> MhzFromCpuinfo(std::string_view text) {
  while (!text.empty()) {
    const auto eol = text.find('\n');
    const std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || TrimBlanks(line.substr(0, colon)) != "cpu MHz") continue;
    const auto mhz = ParseReal(TrimBlanks(line.substr(colon + 1)));
    if (!mhz || *mhz <= 0) return std::nullopt;
    return ToInt32(*mhz);
  }
  return std::nullopt;
}

namespace {

constexpr const char* kSetKeys = "temp1 à temp10, volt1 à volt10, fan1 à fan10, freq ou charge";

// Returns nothing on success and the message to show on failure; `o` is changed only on success. A
// key given twice keeps its last value.
std::optional<std::string> ParseSet(std::string_view arg, Overrides& o) {
  const std::string given(arg);
  const auto bad = [&given](const std::string& expected) {
    return cli::BadValue("--set", given, expected);
  };
  const auto eq = arg.find('=');
  if (eq == std::string_view::npos) return bad("CLÉ=VALEUR, par exemple temp1=45");
  const std::string key(arg.substr(0, eq));
  const std::string_view value = arg.substr(eq + 1);
  if (key == "freq") {
    // The range is tested on the wide value, before the cast could cut it down to 32 bits.
    const auto v = ParseWhole(value);
    if (!v || *v < 0 || *v > std::numeric_limits<std::int32_t>::max())
      return bad("freq en MHz, nombre entier");
    o.freq = static_cast<std::int32_t>(*v);
    return std::nullopt;
  }
  if (key == "charge") {
    const auto v = ParseReal(value);
    if (!v) return bad("charge en pour cent, nombre avec un point, par exemple 12.5");
    o.charge = *v;
    return std::nullopt;
  }
  const auto slot = ParseSlot(key);
  if (!slot) return bad(std::string("une clé parmi ") + kSetKeys);
  if (slot->first == Kind::Volt) {
    const auto v = ParseReal(value);
    if (!v) return bad("une tension en volts, nombre avec un point, par exemple 1.125");
    o.values[*slot] = *v;
  } else {
    // Temperatures and fans are published as 32-bit integers, so "45.5" is refused rather than
    // rounded. A double holds every such integer exactly, so Compose gets the given number back.
    const auto v = ParseWhole(value);
    if (!v || *v < std::numeric_limits<std::int32_t>::min() ||
        *v > std::numeric_limits<std::int32_t>::max())
      return bad(std::string(KindKey(slot->first)) + " en nombre entier");
    o.values[*slot] = static_cast<double>(*v);
  }
  return std::nullopt;
}

std::optional<std::string> ParseName(std::string_view arg, Overrides& o) {
  const std::string given(arg);
  // Splits at the first "=", so "temp1=A=B" gives the name "A=B".
  const auto eq = arg.find('=');
  if (eq == std::string_view::npos)
    return cli::BadValue("--name", given, "CLÉ=NOM, par exemple temp1=CPU");
  const std::string key(arg.substr(0, eq));
  const auto slot = ParseSlot(key);
  if (!slot || slot->first == Kind::Volt)
    return cli::BadValue("--name", given,
                         "une clé parmi temp1 à temp10, fan1 à fan10 ; "
                         "les tensions n'ont pas de nom");
  o.names[*slot] = NameField(arg.substr(eq + 1));
  return std::nullopt;
}

// Allows ASCII letters whatever the locale, and no slash. An empty prefix passes, since there is
// no character to refuse.
bool ValidPrefix(std::string_view p) {
  if (p.size() > 64) return false;
  return std::all_of(p.begin(), p.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

}  // namespace

// Returns either the complete options or the first problem met. Values are checked even when
// --help or --version is given, so the caller sees a problem before those flags.
std::variant<Options, std::string> ParseOptions(const std::vector<std::string>& args) {
  const auto parsed = cli::Parse(args, {{"--interval", true},
                                        {"--map", true},
                                        {"--set", true, true},
                                        {"--name", true, true},
                                        {"--shm-prefix", true},
                                        {"--list"}});
  if (const auto* problem = std::get_if<std::string>(&parsed)) return *problem;
  const cli::Options& given = std::get<cli::Options>(parsed);
  Options o;
  o.help = given.Has("--help");
  o.version = given.Has("--version");
  o.list = given.Has("--list");
  if (const auto value = given.Value("--interval")) {
    const auto ms = ParseWhole(*value);
    // Both limits are allowed, and the upper one, an hour, keeps the cast to int within range.
    if (!ms || *ms < 100 || *ms > 3600000)
      return cli::BadValue("--interval", *value, "des millisecondes, de 100 à 3600000");
    o.intervalMs = static_cast<int>(*ms);
  }
  o.mapFile = given.Value("--map").value_or("");
  if (const auto value = given.Value("--shm-prefix")) {
    if (!ValidPrefix(*value))
      return cli::BadValue("--shm-prefix", *value,
                           "64 lettres, chiffres, \".\", \"_\" ou \"-\" au plus");
    o.prefix = *value;
  }
  // --set and --name may be repeated, so the pairs are walked one by one instead of asking for a
  // single value.
  for (const auto& [name, value] : given.given) {
    if (name == "--set") {
      if (auto problem = ParseSet(value, o.overrides)) return *problem;
    } else if (name == "--name") {
      if (auto problem = ParseName(value, o.overrides)) return *problem;
    }
  }
  return o;
}

std::string Usage() {
  return "Utilisation : pixelune-sensors [--interval MS] [--map FICHIER] [--set CLÉ=VALEUR]...\n"
         "                                [--name CLÉ=NOM]... [--shm-prefix PRÉ"
         "FIXE]\n"
         "              pixelune-sensors --list [--map FICHIER]\n"
         "Publie les capteurs de cette machine (lm-sensors), la fréquence et la charge du\n"
         "processeur dans la mémoire partagé"
         "e de Motherboard Monitor, pour que Pixelune les\n"
         "affiche. Tourne jusqu'à SIGINT ou SIGTERM, puis retire ce qu'il a publié.\n"
         "  --interval MS      réé"
         "crit toutes les MS millisecondes (100 à 3600000 ;\n"
         "                     1000 par dé"
         "faut)\n"
         "  --list             affiche chaque capteur trouvé et son emplacement, puis termine\n"
         "  --map FICHIER      choisit les emplacements : lignes \"EMPLACEMENT = CAPTEUR\",\n"
         "                     EMPLACEMENT temp1-10, volt1-10 ou fan1-10, CAPTEUR \"puce/nom\"\n"
         "                     comme l'affiche --list, ou le nom seul ; \"#\" commence un\n"
         "                     commentaire\n"
         "  --set CLÉ=VALEUR   fixe une valeur : temp1-10 (degrés entiers), volt1-10 (volts),\n"
         "                     fan1-10 (tr/min), freq (MHz), charge (pour cent)\n"
         "  --name CLÉ=NOM     fixe un nom : temp1-10, fan1-10 (11 caractères au plus)\n"
         "  --shm-prefix P     publie sous des noms pré"
         "fixés par P (essais ; Pixelune lit les\n"
         "                     noms sans pré"
         "fixe)\n"
         "  --help, --version\n"
         "Codes de sortie : 0 arrêt normal, 1 mauvaise option ou fichier --map incorrect,\n"
         "2 é"
         "chec des capteurs ou de la mémoire partagé"
         "e.\n";
}

// Shows the readings as measured, with "-" for those without a slot. Overrides are not passed in,
// so these figures may differ from what is published.
std::string ListText(const std::vector<Reading>& readings,
                     const std::vector<std::optional<Slot>>& slots,
                     std::optional<std::int32_t> cpuMhz, double cpuLoad) {
  std::string out;
  const auto row = [&out](const std::string& slot, const std::string& sensor,
                          const std::string& value) {
    char buf[512];
    // The widths are minimums counted in bytes: a longer sensor name pushes its value to the right
    // instead of being cut there.
    std::snprintf(buf, sizeof buf, "%-7s %-40s %s\n", slot.c_str(), sensor.c_str(), value.c_str());
    out += buf;
  };
  if (readings.empty()) out += std::string(kNoChips) + "\n";
  for (std::size_t i = 0; i < readings.size(); ++i) {
    const Reading& r = readings[i];
    // The degree sign is written as its two UTF-8 bytes, and "C" needs its own literal: joined on,
    // it would be read as one more hexadecimal digit of the escape.
    const std::string value = r.kind == Kind::Temp ? Fixed(r.value, 1) +
                                                         " \xC2\xB0"
                                                         "C"
                              : r.kind == Kind::Volt ? Fixed(r.value, 3) + " V"
                                                     : Fixed(r.value, 0) + " tr/min";
    row(i < slots.size() && slots[i] ? SlotKey(*slots[i]) : "-", SensorId(r), value);
  }
  // An unknown frequency is named as such here, while Compose publishes it as 0.
  row("freq", "Fréquence du processeur", cpuMhz ? std::to_string(*cpuMhz) + " MHz" : "inconnue");
  row("charge", "Charge du processeur", Fixed(cpuLoad, 1) + " %");
  return out;
}

}  // namespace pixelune::sensors
