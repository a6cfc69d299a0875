/*
 * Tests the sensors read from the machine itself, offered through the same calls as the shared
 * memory reader, and the choice between the two. Readings from a fake machine are given numbered
 * slots per kind, either in the order they are listed or by a map, and values, lists and map
 * changes all go through those slots. Open comes before the values and lists are asked for.
 * SensorChoice is then checked to prefer a published segment and to open the machine's sensors
 * when there is none.
 */
#include "sources/native_sensors.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fakes/fake_shared_memory.h"
#include "fakes/fakes.h"

namespace pixelune {
namespace {

using namespace testkit;
using sensors::Kind;
using sensors::Reading;

// Two chips, kinds mixed as libsensors lists them.
std::vector<Reading> Board() {
  // The order is part of the data: tests refer to these entries by index from 0, and without a map
  // the order within a kind gives the slot. SYSTIN is entry 3 but the second temperature, so it
  // gets slot 2. The NaN stands for a sensor that has no value yet.
  return {{Kind::Temp, "coretemp-isa-0000", "Package id 0", 52.6},
          {Kind::Volt, "nct6775-isa-0290", "Vcore", 1.2349},
          {Kind::Fan, "nct6775-isa-0290", "fan1", 1200},
          {Kind::Temp, "nct6775-isa-0290", "SYSTIN", 31},
          {Kind::Temp, "nvme-pci-0100", "Composite", std::nan("")},
          {Kind::Fan, "nct6775-isa-0290", "fan2", 800}};
}

struct Rig {
  FakeMachineSensors machine;
  FakePrompts prompts;
  NativeSensors native{machine, prompts};
};

struct SlotCase {
  const char* what;
  const char* map;  // nullptr: no map file
  MbmKind kind;
  int n;
  double expected;
};

// Without a map, slot n is the nth sensor of its kind. With one, a slot that is not named in it
// stays empty, even if a sensor would have fallen there by order. Temperatures are rounded to
// whole degrees, 52.6 to 53, and voltages to two decimals, 1.2349 to 1.23. An empty slot, a number
// out of range and a NaN all read as 0.
TEST(NativeSensors, SlotsFollowTheBridgeOrderAndMap) {
  const SlotCase cases[] = {
      {"first temperature", nullptr, MbmKind::Temp, 1, 53},
      {"second temperature skips the other kinds", nullptr, MbmKind::Temp, 2, 31},
      {"a value not read yet", nullptr, MbmKind::Temp, 3, 0},
      {"no fourth temperature", nullptr, MbmKind::Temp, 4, 0},
      {"voltage keeps two decimals", nullptr, MbmKind::Volt, 1, 1.23},
      {"second fan", nullptr, MbmKind::Fan, 2, 800},
      {"slot outside the range", nullptr, MbmKind::Fan, 11, 0},
      {"map by chip and label", "temp1 = nct6775-isa-0290/SYSTIN\n", MbmKind::Temp, 1, 31},
      {"map by label alone", "fan3 = fan2\n", MbmKind::Fan, 3, 800},
      {"a map leaves the unmapped slots empty", "fan3 = fan2\n", MbmKind::Fan, 1, 0},
      {"a map naming no sensor", "temp2 = it87/CPU\n", MbmKind::Temp, 2, 0},
  };
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    r.machine.sample.readings = Board();
    std::optional<sensors::SensorMap> map;
    // std::get throws if ParseMap returned anything other than a map, so a mistake in a case's
    // text fails the test instead of running it without a map.
    if (c.map) map = std::get<sensors::SensorMap>(sensors::ParseMap(c.map));
    r.native.Open(map);
    EXPECT_DOUBLE_EQ(r.native.MbmSensorValue(c.n, c.kind), c.expected);
  }
}

// In the first case SYSTIN moves from temp2 to temp1, and the package sensor found there goes to
// temp2. With a free target nothing comes back, so the old slot is left out of the map. A sensor
// that had no slot has none to give in exchange, so SYSTIN drops out in the third case. The last
// case offers a fan for a temperature slot and must leave the map as it was.
TEST(NativeSensors, TheChosenSensorTakesItsSlotAndTheOneThereTakesItsOld) {
  struct Case {
    const char* what;
    const char* map;  // before; nullptr: libsensors order
    sensors::Slot slot;
    std::size_t sensor;  // in Board()
    const char* after;
  };
  const Case cases[] = {
      {"swap the two temperatures",
       nullptr,
       {Kind::Temp, 1},
       3,
       "temp1=nct6775-isa-0290/SYSTIN temp2=coretemp-isa-0000/Package id 0 "
       "temp3=nvme-pci-0100/Composite volt1=nct6775-isa-0290/Vcore fan1=nct6775-isa-0290/fan1 "
       "fan2=nct6775-isa-0290/fan2 "},
      {"to a free slot: the old one is left empty",
       nullptr,
       {Kind::Fan, 7},
       2,
       "temp1=coretemp-isa-0000/Package id 0 temp2=nct6775-isa-0290/SYSTIN "
       "temp3=nvme-pci-0100/Composite volt1=nct6775-isa-0290/Vcore fan2=nct6775-isa-0290/fan2 "
       "fan7=nct6775-isa-0290/fan1 "},
      {"a sensor the map left out takes a slot, whose sensor then has none",
       "temp2 = SYSTIN\n",
       {Kind::Temp, 2},
       0,
       "temp2=coretemp-isa-0000/Package id 0 "},
      {"another kind's slot changes nothing",
       "fan3 = fan2\n",
       {Kind::Temp, 1},
       5,
       "fan3=nct6775-isa-0290/fan2 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    r.machine.sample.readings = Board();
    // The map is set before Open, and Open without an argument has to keep it. Otherwise the third
    // case would start from the listed order and show all the sensors.
    if (c.map) r.native.SetMap(std::get<sensors::SensorMap>(sensors::ParseMap(c.map)));
    r.native.Open();
    std::string after;
    // Entries are expected with temperatures first, then voltages, then fans, by rising slot
    // number. They carry the full chip and label even where the map gave the label alone, as with
    // "fan2".
    for (const auto& e : r.native.MapWith(c.slot, c.sensor))
      after += sensors::SlotKey(e.slot) + "=" + e.sensor + " ";
    EXPECT_EQ(after, c.after);
  }
}

TEST(NativeSensors, SpeedAndLoadComeFromTheSample) {
  Rig r;
  r.machine.sample.cpuMhz = 2400;
  r.machine.sample.cpuLoad = 12.5;
  r.native.Open();
  EXPECT_DOUBLE_EQ(r.native.MbmSensorValue(1, MbmKind::Freq), 2400);
  EXPECT_DOUBLE_EQ(r.native.MbmSensorValue(1, MbmKind::Charge), 12.5);
  // The sample is changed after Open, so the value must come from the current sample. A speed that
  // is absent reads as 0.
  r.machine.sample.cpuMhz.reset();
  EXPECT_DOUBLE_EQ(r.native.MbmSensorValue(1, MbmKind::Freq), 0);
}

// The list follows the slot numbers, not the order of the map's lines. Labels are matched in UTF-8
// as the map gives them, then shown in the single-byte encoding of the other lists, so C3 A9
// becomes E9. The sensor left out of the map is not listed.
TEST(NativeSensors, ListsNameTheSensorsOfEachSlot) {
  Rig r;
  r.machine.sample.readings = Board();
  r.machine.sample.readings[0].label = "Temp\xC3\xA9rature";  // UTF-8 from libsensors
  r.native.Open(std::get<sensors::SensorMap>(
      sensors::ParseMap("temp2 = Temp\xC3\xA9rature\ntemp1 = SYSTIN\n")));
  const MbmLists lists = r.native.FillMbmLists();
  EXPECT_EQ(lists.temp, (std::vector<std::string>{"S\xE9lectionnez une variable", "1 : SYSTIN",
                                                  "2 : Temp\xE9rature"}));
  EXPECT_TRUE(r.prompts.messages.empty());

  Rig plain;
  plain.machine.sample.readings = Board();
  plain.native.Open();
  const MbmLists all = plain.native.FillMbmLists();
  EXPECT_EQ(all.fan,
            (std::vector<std::string>{"S\xE9lectionnez une variable", "1 : fan1", "2 : fan2"}));
  EXPECT_EQ(all.volt, (std::vector<std::string>{"S\xE9lectionnez une variable", "1 : Vcore"}));
}

// Having no chips does not count as having no monitor: MbmPresent stays true so that speed and
// load remain usable. The notice replaces the invitation and is the sole entry of each list.
TEST(NativeSensors, NoChipsSaysSoAndKeepsSpeedAndLoad) {
  Rig r;
  r.machine.sample.cpuLoad = 40;
  r.native.Open();
  EXPECT_TRUE(r.native.MbmPresent());
  const MbmLists lists = r.native.FillMbmLists();
  for (const auto* list : {&lists.temp, &lists.volt, &lists.fan})
    EXPECT_EQ(*list, std::vector<std::string>{"Aucun capteur trouv\xE9"});
  EXPECT_DOUBLE_EQ(r.native.MbmSensorValue(1, MbmKind::Charge), 40);
  EXPECT_DOUBLE_EQ(r.native.MbmSensorValue(1, MbmKind::Temp), 0);
}

// The problem is told by Open. Later list and value calls must not repeat it, and the readings are
// still served.
TEST(NativeSensors, ARejectedConfigurationIsToldOnceAndTheSensorsStillAnswer) {
  Rig r;
  r.machine.problem = "/etc/sensors3.conf, ligne 4 : syntax error";
  r.machine.sample.readings = Board();
  r.native.Open();
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_EQ(r.prompts.messages[0].text, r.machine.problem);
  EXPECT_DOUBLE_EQ(r.native.MbmSensorValue(1, MbmKind::Temp), 53);
  r.native.FillMbmLists();
  r.native.MbmSensorValue(2, MbmKind::Temp);
  EXPECT_EQ(r.prompts.messages.size(), 1u);
}

TEST(SensorChoice, APublishedSegmentWinsAndTheMachineIsThenLeftAlone) {
  struct Case {
    const char* what;
    bool segment;
    double temp1;
    int opens;
  };
  const Case cases[] = {{"segment published", true, 70, 0}, {"no segment", false, 53, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSharedMemory shm;
    if (c.segment) shm.segments[kMbmDataSegment] = SegmentImage(200).Temp(1, 70).bytes;
    Rig r;
    r.machine.sample.readings = Board();
    // Both sources write to the same prompts, so a message from either one would be caught by the
    // check at the end.
    MbmReader reader(shm, r.prompts);
    SensorChoice choice(&reader, &r.native);
    EXPECT_TRUE(choice.Probe());
    EXPECT_DOUBLE_EQ(choice.MbmSensorValue(1, MbmKind::Temp), c.temp1);
    // Zero opens proves that the machine's sensors were not touched at all, which the value of 70
    // alone would not show.
    EXPECT_EQ(r.machine.opens, c.opens);
    // With the machine's sensors at hand, a missing bridge is nothing to tell.
    EXPECT_TRUE(r.prompts.messages.empty());
  }
}

// With no second source to fall back on, the reader's own failed probe is reported, and told once.
TEST(SensorChoice, WithoutMachineSensorsTheMissingBridgeIsTold) {
  FakeSharedMemory shm;
  FakePrompts prompts;
  MbmReader reader(shm, prompts);
  SensorChoice choice(&reader, nullptr);
  EXPECT_FALSE(choice.Probe());
  EXPECT_FALSE(choice.MbmPresent());
  EXPECT_EQ(prompts.messages.size(), 1u);
}

}  // namespace
}  // namespace pixelune
