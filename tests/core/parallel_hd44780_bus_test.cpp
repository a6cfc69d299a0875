#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fakes/engine_rig.h"
#include "fakes/fakes.h"
#include "output/hd44780.h"
#include "output/hd44780_display.h"

namespace pixelune {
namespace {

using testkit::FakeClock;
using testkit::FakePortIo;

// The port traffic as text: "C08" writes 0x08 to the control register, "D41" writes the data
// register, "rC08" reads 0x08 back from the control register.
std::string Traffic(const FakePortIo& io, std::uint16_t base = 0x378) {
  std::string out;
  char buf[8];
  for (const auto& a : io.log) {
    const char reg = a.address == base ? 'D' : a.address == base + 2 ? 'C' : '?';
    std::snprintf(buf, sizeof buf, "%s%c%02X", a.isRead ? "r" : "", reg, a.value);
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

// One instruction as every instruction operation sends it: RS to the instruction register with
// E high, the byte, then the read-modify-write strobe.
std::string InstructionTraffic(const char* byte) {
  return std::string("C08 D") + byte + " rC08 C08 rC08 C09";
}

struct InstructionCase {
  const char* name;
  std::function<void(ParallelHd44780Bus&)> op;
  const char* byte;
};

class DriverInstructions : public ::testing::TestWithParam<InstructionCase> {};

TEST_P(DriverInstructions, SendsTheByteWithOneStrobe) {
  FakePortIo io;
  FakeClock clock;
  ParallelHd44780Bus driver(io, clock);
  GetParam().op(driver);
  EXPECT_EQ(Traffic(io), InstructionTraffic(GetParam().byte));
  // E high long enough, then the module's time for an ordinary instruction.
  ASSERT_EQ(clock.pauses.size(), 2u);
  EXPECT_GE(clock.pauses[0], 450);
  EXPECT_GE(clock.pauses[1], 39'000);
}

// The addresses are those the display writes each run of changed cells at.
INSTANTIATE_TEST_SUITE_P(
    Hd44780, DriverInstructions,
    ::testing::Values(
        InstructionCase{"CursorOff", [](ParallelHd44780Bus& d) { d.Instruction(0x0C); }, "0C"},
        InstructionCase{"CursorOn", [](ParallelHd44780Bus& d) { d.Instruction(0x0F); }, "0F"},
        InstructionCase{
            "Line1", [](ParallelHd44780Bus& d) { d.Instruction(Hd44780CellAddress(0, 0)); }, "80"},
        InstructionCase{"Column5Line2",
                        [](ParallelHd44780Bus& d) { d.Instruction(Hd44780CellAddress(1, 4)); },
                        "C4"},
        InstructionCase{
            "Line3", [](ParallelHd44780Bus& d) { d.Instruction(Hd44780CellAddress(2, 0)); }, "94"},
        InstructionCase{"Column20Line4",
                        [](ParallelHd44780Bus& d) { d.Instruction(Hd44780CellAddress(3, 19)); },
                        "E7"},
        // A line outside the four goes to the nearest one rather than to an address off the
        // display.
        InstructionCase{"LineAbove",
                        [](ParallelHd44780Bus& d) { d.Instruction(Hd44780CellAddress(-1, 2)); },
                        "82"},
        InstructionCase{"LineBelow",
                        [](ParallelHd44780Bus& d) { d.Instruction(Hd44780CellAddress(4, 0)); },
                        "D4"},
        // A column before the first would be 0x7F, a CGRAM address, and the text would vanish
        // into it.
        InstructionCase{"ColumnBefore",
                        [](ParallelHd44780Bus& d) { d.Instruction(Hd44780CellAddress(0, -1)); },
                        "80"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ParallelHd44780Bus, InitSendsRegisterValuesThenEightStrobedBytesWithTheirWaits) {
  FakePortIo io;
  FakeClock clock;
  ParallelHd44780Bus driver(io, clock);
  driver.Initialise();

  // Every strobe is read, write with bit 0 cleared, read, write with bit 0 set.
  std::string exact = "CDF C08";
  std::uint8_t control = 0x08;
  for (const char* b : {"30", "30", "30", "38", "0F", "01", "06", "00"}) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " D%s rC%02X C%02X rC%02X C%02X", b, control, control & 0xFE,
                  control & 0xFE, (control & 0xFE) | 0x01);
    exact += buf;
    control = static_cast<std::uint8_t>((control & 0xFE) | 0x01);
  }
  EXPECT_EQ(Traffic(io), exact);

  // E pulse, then what each byte needs: the wake-up waits after the first two 0x30, the clear
  // display time after 0x01, the ordinary instruction time elsewhere.
  const std::vector<std::int64_t> settle = {kFirstWakeUpNs, kSecondWakeUpNs, kInstructionNs,
                                            kInstructionNs, kInstructionNs,  kClearNs,
                                            kInstructionNs, kInstructionNs};
  ASSERT_EQ(clock.pauses.size(), 16u);
  for (std::size_t i = 0; i < settle.size(); ++i) {
    EXPECT_EQ(clock.pauses[2 * i], kEnableHighNs) << "strobe " << i;
    EXPECT_EQ(clock.pauses[2 * i + 1], settle[i]) << "strobe " << i;
  }
  EXPECT_GT(kFirstWakeUpNs, 4'100'000);
  EXPECT_GT(kSecondWakeUpNs, 100'000);
  EXPECT_GE(kClearNs, 1'520'000);
}

TEST(ParallelHd44780Bus, EmptyTextOnlySwitchesToDataAndBack) {
  FakePortIo io;
  FakeClock clock;
  ParallelHd44780Bus driver(io, clock);
  driver.Characters("");
  EXPECT_EQ(Traffic(io), "CF7 rCF7 CFF");
  EXPECT_TRUE(clock.pauses.empty());
}

TEST(ParallelHd44780Bus, TwentyCharactersAreTwentyStrobedDataWrites) {
  FakePortIo io;
  FakeClock clock;
  ParallelHd44780Bus driver(io, clock);
  const std::string text = "ABCDEFGHIJKLMNOPQRS\xE9";  // the last one as its single byte
  driver.Characters(text);

  std::string expected = "CF7";
  for (unsigned char c : text) {
    char buf[48];
    std::snprintf(buf, sizeof buf, " D%02X rCF7 CF6 rCF6 CF7", c);
    expected += buf;
  }
  expected += " rCF7 CFF";
  EXPECT_EQ(Traffic(io), expected);
  EXPECT_EQ(clock.pauses.size(), 40u);
}

TEST(ParallelHd44780Bus, WaitsCoverTheSlowestClonesAndKeepARefreshNearTheModulesSpeed) {
  // With no busy flag to read, every settle time must cover the slowest common controller
  // with some margin: 39 us for an instruction and 43 us for a data write (KS0066U, ST7066U).
  constexpr std::int64_t kMargin = 1'000;
  FakePortIo io;
  FakeClock clock;
  ParallelHd44780Bus driver(io, clock);
  const std::string line(20, 'x');
  std::int64_t total = 0;
  // Pauses come in pairs: E high, then the settle time after the falling edge.
  auto check = [&](const std::function<void()>& op, std::size_t strobes, std::int64_t busy) {
    clock.pauses.clear();
    op();
    ASSERT_EQ(clock.pauses.size(), 2 * strobes);
    for (std::size_t i = 0; i < clock.pauses.size(); i += 2) {
      EXPECT_GE(clock.pauses[i], 450);
      EXPECT_GE(clock.pauses[i + 1], busy + kMargin);
      total += clock.pauses[i] + clock.pauses[i + 1];
    }
  };
  for (int l = 1; l <= 4; ++l) {
    check([&] { driver.Instruction(Hd44780CellAddress(l - 1, 0)); }, 1, 39'000);
    check([&] { driver.Instruction(0x0C); }, 1, 39'000);
    check([&] { driver.Characters(line); }, 20, 43'000);
  }
  // 88 bytes of a 4x20 refresh; more than a quarter above the module's 37 us each would make
  // the refresh needlessly slow on the UI thread.
  EXPECT_LE(static_cast<double>(total), 1.25 * 88 * 37'000);

  const std::pair<std::uint8_t, std::int64_t> waits[] = {
      {0x01, kClearNs},       {0x02, kClearNs},       {0x03, kClearNs},      {0x06, kInstructionNs},
      {0x0C, kInstructionNs}, {0x38, kInstructionNs}, {0xD4, kInstructionNs}};
  for (const auto& [byte, wait] : waits) EXPECT_EQ(InstructionWaitNs(byte), wait) << int(byte);
}

TEST(ParallelHd44780Bus, BaseAddressComesFromAPlausibleSetting) {
  struct Case {
    std::int16_t type, com;
    std::uint16_t base;
  };
  const Case cases[] = {
      {kHd44780, 888, 0x378},  {kHd44780, 632, 0x278},
      {kHd44780, 956, 0x3BC},  {kHd44780, 0x4000, 0x4000},
      {kHd44780, 0, 0x378},    {kHd44780, 1, 0x378},   // empty or a COM number
      {kHd44780, 0xF8, 0x378},                         // motherboard range
      {kHd44780, 889, 0x378},                          // not a base: status register
      {kHd44780, -1, 0x378},   {kHd44780, -8, 0x378},  // no address the port list holds
      {kZarvik, 632, 0x378},                           // not the parallel type
  };
  for (const auto& c : cases) {
    LcdSettings s{.TypeLCD = c.type, .COM = c.com};
    EXPECT_EQ(ParallelBaseAddress(s), c.base) << c.type << " " << c.com;
  }
}

TEST(ParallelHd44780Bus, FollowsThePortChosenInTheSettings) {
  FakePortIo io;
  FakeClock clock;
  LcdSettings s{.TypeLCD = kHd44780, .COM = 632};
  ParallelHd44780Bus driver(io, clock, s);
  driver.Instruction(0x0C);
  EXPECT_EQ(Traffic(io, 0x278), InstructionTraffic("0C"));

  io.log.clear();
  s.COM = 888;
  driver.Instruction(0x0C);
  EXPECT_EQ(Traffic(io, 0x378), InstructionTraffic("0C"));
}

TEST(ParallelHd44780Bus, StartupInitialisesOnlyTheParallelType) {
  for (std::int16_t type : {kZarvik, kCrystalfontz, kHd44780}) {
    testkit::EngineRig r({.TypeLCD = type, .COM = 888, .C = 16, .L = 2});
    r.drivers.Current()->Open(DisplayDriver::OpenKind::kStart);
    if (type == kHd44780) {
      EXPECT_EQ(Traffic(r.io).substr(0, 15), "CDF C08 D30 rC0");
    } else {
      EXPECT_TRUE(r.io.log.empty()) << type;
    }
  }
}

// A module that lost its state (a virtual one started again) is initialised once more before
// the next frame, without waiting for "Appliquer", and gets the whole frame.
TEST(ParallelHd44780Bus, ModuleThatRestartedIsInitialisedBeforeTheNextFrame) {
  testkit::EngineRig r({.TypeLCD = kHd44780, .COM = 888, .C = 16, .L = 2});
  r.engine.ApplyLines({"a", "b", "", ""}, {"1", "1", "1", "1"});
  const auto frame = [&] {
    r.io.log.clear();
    r.engine.RefreshTick();
    return Traffic(r.io);
  };
  const std::string whole = frame();
  EXPECT_EQ(whole.substr(0, InstructionTraffic("80").size()), InstructionTraffic("80"));
  EXPECT_EQ(frame(), "");  // nothing changed

  r.io.restarted = true;
  const std::string afterRestart = frame();
  EXPECT_EQ(afterRestart.substr(0, 15), "CDF C08 D30 rC0");
  EXPECT_EQ(afterRestart.substr(afterRestart.size() - whole.size()), whole);
  EXPECT_EQ(frame(), "");  // once
}

}  // namespace
}  // namespace pixelune
