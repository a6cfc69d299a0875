// From templates to what the module shows: engine, expansion, bargraph, line writer, serial
// channel and the decoder of the virtual LCD, with only the OS faked.
#include <gtest/gtest.h>

#include <utility>

#include "engine/display_lines.h"
#include "fakes/engine_rig.h"
#include "output/serial_decoder.h"
#include "sources/builtin.h"

namespace pixelune {
namespace {

using namespace testkit;

class FixedSensors : public SensorValues {
 public:
  double charge = 0;
  bool MbmPresent() const override { return true; }
  double MbmSensorValue(int, MbmKind kind) override { return kind == MbmKind::Charge ? charge : 0; }
};

TEST(EndToEnd, MemoryLineAndCpuBargraphReachTheVirtualLcd) {
  EngineRig r({.TypeLCD = kZarvik, .COM = 1, .C = 20, .L = 2, .barFill = "#", .barEmpty = " "});
  FakeMemoryStatus memory;
  // More than 4 GiB: the counts must not saturate at 32 bits.
  memory.counts = {.totalPhys = 6ull << 30, .availPhys = 2ull << 30};
  FixedSensors sensors;
  sensors.charge = 50;

  BuiltinExpander expander{{.memory = &memory,
                            .regional = &r.regional,  // French separators
                            .clock = &r.clock,
                            .sensors = &sensors}};
  r.engine.SetExpander(&expander);

  r.serial.Open(r.settings);
  r.engine.ApplyLines({"M %%mem_l/%%mem_t", "0 100 %%charge CPU", "", ""}, {"1", "4", "1", "1"});
  r.engine.RefreshTick();

  SerialDecoder lcd(kZarvikController, 20, 2);
  lcd.Feed(r.port.written);
  EXPECT_EQ(lcd.Lines(), (std::vector<std::string>{"M 2\xA0"
                                                   "048,00/6\xA0"
                                                   "144,00 ",
                                                   "CPU [#######       ]"}));

  // A later tick shows fresh values, not the first ones.
  sensors.charge = 100;
  memory.counts.availPhys = 3ull << 30;
  r.clock.now += kMemorySampleNs;
  r.port.written.clear();
  r.engine.RefreshTick();
  lcd.Feed(r.port.written);
  EXPECT_EQ(lcd.Lines(), (std::vector<std::string>{"M 3\xA0"
                                                   "072,00/6\xA0"
                                                   "144,00 ",
                                                   "CPU [##############]"}));
}

// A form feed pasted into a template (or held by a profile) is a line start to a serial
// module: it would push the lines down and lose the last. On the serial types every byte
// below 0x20 goes out and shows as a blank; the HD44780 keeps it, a user-defined character.
TEST(EndToEnd, ControlBytesInATemplate) {
  const std::string line1 = std::string(
      "a\x0C"
      "b\x01"
      "c\x1E"
      "d\x1F",
      8);
  const std::pair<LcdType, const SerialController*> kinds[] = {
      {kZarvik, &kZarvikController}, {kCrystalfontz, &kCrystalfontzController}};
  for (const auto& [type, controller] : kinds) {
    EngineRig r({.TypeLCD = type, .COM = 1, .C = 16, .L = 4});
    r.serial.Open(r.settings);
    r.engine.ApplyLines({line1, "deux", "trois", "quatre"}, {"1", "1", "1", "1"});
    r.engine.RefreshTick();
    SerialDecoder lcd(*controller, 16, 4);
    lcd.Feed(r.port.written);
    EXPECT_EQ(lcd.Lines(), (std::vector<std::string>{"a b c d         ", "deux            ",
                                                     "trois           ", "quatre          "}))
        << type;
    EXPECT_EQ(r.writer.Preview().substr(0, 16), "a b c d         ") << type;
  }

  EngineRig r({.TypeLCD = kHd44780, .COM = 888, .C = 16, .L = 2});
  r.engine.ApplyLines({line1, "", "", ""}, {"1", "1", "1", "1"});
  r.io.log.clear();
  r.engine.RefreshTick();
  std::string data;
  for (const PortWrite& w : r.io.log)
    if (!w.isRead && w.address == kDefaultParallelBase) data += static_cast<char>(w.value);
  EXPECT_NE(data.find(line1), std::string::npos);
  EXPECT_EQ(r.writer.Preview().substr(0, 8), line1);
}

}  // namespace
}  // namespace pixelune
