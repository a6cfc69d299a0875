// From templates to what the module shows: engine, expansion, bargraph, line writer, serial
// channel and the decoder of the virtual LCD, with only the OS faked.
#include <gtest/gtest.h>

#include "engine/display_lines.h"
#include "engine/variable_expander.h"
#include "fakes/engine_rig.h"
#include "output/serial_decoder.h"

namespace pixelune {
namespace {

using namespace testing;

class FixedSensors : public SensorValues {
 public:
  double charge = 0;
  bool MbmPresent() const override { return true; }
  double MbmSensorValue(int, std::string_view kind) override {
    return kind == "charge" ? charge : 0;
  }
};

TEST(EndToEnd, MemoryLineAndCpuBargraphReachTheVirtualLcd) {
  EngineRig r({.TypeLCD = kZarvik, .COM = 1, .C = 20, .L = 2, .barFill = "#", .barEmpty = " "});
  FakeMemoryStatus memory;
  // More than 4 GiB: the counts must not saturate at 32 bits.
  memory.counts = {.totalPhys = 6ull << 30, .availPhys = 2ull << 30};
  FixedSensors sensors;
  sensors.charge = 50;

  VariableExpander expander{{.memory = &memory,
                             .regional = &r.regional,  // French separators
                             .clock = &r.clock,
                             .sensors = &sensors}};
  r.engine.SetExpander(&expander);

  r.serial.OpenSerialChannel(r.settings);
  r.engine.ApplyLines({"M %%mem_l/%%mem_t", "0 100 %%charge CPU", "", ""}, {"1", "4", "1", "1"});
  r.engine.RefreshTick();

  SerialDecoder lcd(kZarvik, 20, 2);
  lcd.Feed(r.port.written);
  EXPECT_EQ(lcd.Lines(), (std::vector<std::string>{"M 2\xA0"
                                                   "048,00/6\xA0"
                                                   "144,00 ",
                                                   "CPU [#######       ]"}));

  // The next tick shows fresh values, not the first ones.
  sensors.charge = 100;
  memory.counts.availPhys = 3ull << 30;
  r.port.written.clear();
  r.engine.RefreshTick();
  lcd.Feed(r.port.written);
  EXPECT_EQ(lcd.Lines(), (std::vector<std::string>{"M 3\xA0"
                                                   "072,00/6\xA0"
                                                   "144,00 ",
                                                   "CPU [##############]"}));
}

}  // namespace
}  // namespace pixelune
