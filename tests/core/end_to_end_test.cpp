// From templates to what the module shows: engine, expansion, bargraph, line writer, serial
// channel and the decoder of the virtual LCD, with only the OS faked.
#include <gtest/gtest.h>

#include "engine/display_lines.h"
#include "engine/variable_expander.h"
#include "fakes/fakes.h"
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
  LcdSettings settings{.TypeLCD = kZarvik, .COM = 1, .C = 20, .L = 2,
                       .barFill = "#", .barEmpty = " "};
  FakeFileSystem fs;
  FakePrompts prompts;
  FakeClock clock;
  FakeSerialPort port;
  FakePortIo io;
  FakeRegional regional;  // French separators
  FakeMemoryStatus memory;
  // More than 4 GiB: the counts must not saturate at 32 bits.
  memory.counts = {.totalPhys = 6ull << 30, .availPhys = 2ull << 30};
  FixedSensors sensors;
  sensors.charge = 50;

  SerialChannel serial{port, fs, prompts, clock};
  Hd44780Driver parallel{io, clock};
  LineWriter writer{settings, serial, parallel};
  DisplayEngine engine{settings, writer, regional};
  VariableExpander expander{{.memory = &memory, .regional = &regional, .clock = &clock,
                             .sensors = &sensors}};
  engine.SetExpander(&expander);

  serial.OpenSerialChannel(settings);
  engine.ApplyLines({"M %%mem_l/%%mem_t", "0 100 %%charge CPU", "", ""}, {"1", "4", "1", "1"});
  engine.RefreshTick();

  SerialDecoder lcd(kZarvik, 20, 2);
  lcd.Feed(port.written);
  EXPECT_EQ(lcd.Lines(), (std::vector<std::string>{"M 2\xA0" "048,00/6\xA0" "144,00 ",
                                                   "CPU [#######       ]"}));

  // The next tick shows fresh values, not the first ones.
  sensors.charge = 100;
  memory.counts.availPhys = 3ull << 30;
  port.written.clear();
  engine.RefreshTick();
  lcd.Feed(port.written);
  EXPECT_EQ(lcd.Lines(), (std::vector<std::string>{"M 3\xA0" "072,00/6\xA0" "144,00 ",
                                                   "CPU [##############]"}));
}

}  // namespace
}  // namespace pixelune
