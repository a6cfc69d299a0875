#include "output/serial_channel.h"

#include <gtest/gtest.h>

#include "common/cp1252.h"
#include "engine/display_lines.h"
#include "fakes/engine_rig.h"
#include "fakes/fakes.h"
#include "helpers/waits.h"
#include "output/serial_decoder.h"

namespace pixelune {
namespace {

using namespace testing;

constexpr std::int64_t kMs = 1'000'000;
constexpr std::size_t kFrameSize = 32;

// A channel on the fake port; frames and commands carry numbers so what reached the port
// can be read back in order.
struct Rig {
  LcdSettings settings{.TypeLCD = kZarvik, .COM = 1, .C = 16, .L = 2};
  FakeFileSystem fs;
  FakePrompts prompts;
  FakeClock clock;
  FakeSerialPort port;
  SerialChannel channel{port, fs, prompts, clock};

  Rig() { channel.Open(settings); }

  // 0x01 id, then ten character groups: 32 bytes, sent in pieces as the line writer does.
  void Frame(std::uint8_t id) {
    channel.BeginFrame();
    channel.Send({0x01, id});
    for (int i = 0; i < 10; ++i) channel.Send({0x1E, 0x01, 'x'});
    channel.EndFrame();
  }
  void Contrast(std::uint8_t v) { channel.Send({0x0F, v}); }
  void Wait(std::int64_t ns) {
    for (std::int64_t t = 0; t < ns; t += 10 * kMs) {
      port.room = -1;
      clock.now += 10 * kMs;
      channel.Pump();
    }
  }
};

// What reached the port as "F<id>" and "C<value>"; a cut or mixed frame fails the test.
std::vector<std::string> Parse(const std::vector<std::uint8_t>& w) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < w.size();) {
    if (w[i] == 0x0F && i + 1 < w.size()) {
      out.push_back("C" + std::to_string(w[i + 1]));
      i += 2;
      continue;
    }
    bool whole = w[i] == 0x01 && i + kFrameSize <= w.size();
    for (std::size_t g = 0; whole && g < 10; ++g)
      whole = w[i + 2 + 3 * g] == 0x1E && w[i + 3 + 3 * g] == 0x01 && w[i + 4 + 3 * g] == 'x';
    if (!whole) {
      ADD_FAILURE() << "broken stream at byte " << i;
      return out;
    }
    out.push_back("F" + std::to_string(w[i + 1]));
    i += kFrameSize;
  }
  return out;
}

int Id(const std::string& item) {
  return std::stoi(item.substr(1));
}

// On Linux a com<n> file beside the settings wins; on Windows that name is the port itself.
TEST(SerialDevicePath, EachSystemsPortAndTheComFileBesideTheSettings) {
  const struct {
    HostSystem system;
    const char* settingsDir;
    const char* comFile;  // made in settingsDir, or nullptr
    int com;
    const char* device;
  } cases[] = {
      {HostSystem::kLinux, "/opt/pixelune/", nullptr, 1, "/dev/ttyS0"},
      {HostSystem::kLinux, "/opt/pixelune/", nullptr, 2, "/dev/ttyS1"},
      {HostSystem::kLinux, "/opt/pixelune/", "com2", 2, "/opt/pixelune/com2"},
      {HostSystem::kLinux, "/opt/pixelune/", "com2", 1, "/dev/ttyS0"},
      {HostSystem::kWindows, "C:\\Pixelune\\", nullptr, 1, "\\\\.\\COM1"},
      // Beyond COM9 only the device namespace reaches the port.
      {HostSystem::kWindows, "C:\\Pixelune\\", nullptr, 12, "\\\\.\\COM12"},
      {HostSystem::kWindows, "C:\\Pixelune\\", "com2", 2, "\\\\.\\COM2"},
  };
  for (const auto& c : cases) {
    FakeFileSystem fs;
    fs.exeDir = c.settingsDir;
    if (c.comFile) fs.files[fs.exeDir + c.comFile] = "";
    EXPECT_EQ(SerialDevicePath(fs, c.com, c.system), c.device) << c.settingsDir << " " << c.com;
  }
}

TEST(SerialChannel, PortThatCannotBeOpenedIsReportedOnceAndLeftClosed) {
  EngineRig r({.TypeLCD = kZarvik, .COM = 2, .C = 16, .L = 2});
  r.port.openError = "Permission denied";

  r.serial.Open(r.settings);
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_EQ(r.prompts.messages[0].text, "Impossible d'ouvrir le port COM2 (" +
                                            SystemSerialDevice(2) +
                                            ") : Permission denied.\n\r"
                                            "L'aper\xE7u continue sans l'afficheur.");
  EXPECT_EQ(r.prompts.messages[0].icon, PromptIcon::Critical);
  EXPECT_FALSE(r.serial.IsOpen());
  EXPECT_EQ(r.serial.State(), SerialChannel::Link::kClosed);

  // The preview goes on; nothing is queued and the port is not tried again behind the
  // user's back.
  r.engine.ApplyLines({"ligne un", "deux", "", ""}, {"1", "1", "1", "1"});
  for (int i = 0; i < 300; ++i) {
    r.engine.RefreshTick();
    r.serial.Send({0x0F, 3});
    r.clock.now += 10 * kMs;
    r.serial.Pump();
  }
  EXPECT_EQ(r.writer.Preview(), "ligne un        \r\ndeux            ");
  EXPECT_EQ(r.port.opened.size(), 1u);
  EXPECT_EQ(r.port.writes, 0);
  EXPECT_FALSE(r.serial.HasPending());
  EXPECT_EQ(r.prompts.messages.size(), 1u);
}

TEST(SerialChannel, KeepsAnOpenPort) {
  Rig r;
  ASSERT_EQ(r.port.opened, std::vector<std::string>{SystemSerialDevice(1)});
  r.settings.COM = 2;  // "Appliquer" with another port while open: not taken over
  r.channel.Open(r.settings);
  EXPECT_EQ(r.port.opened.size(), 1u);
}

// The HD44780's driver never touches the serial port, even an open one.
TEST(SerialChannel, ParallelTypeOpensNoSerialPort) {
  EngineRig r({.TypeLCD = kHd44780, .COM = 888, .C = 16, .L = 2});
  r.drivers.Current()->Open(DisplayDriver::OpenKind::kStart);
  r.engine.ApplyLines({"a", "b", "", ""}, {"1", "1", "1", "1"});
  r.engine.RefreshTick();
  EXPECT_TRUE(r.port.opened.empty());
  EXPECT_TRUE(r.prompts.messages.empty());
}

// A link slower than the refresh: frames reach the port whole and in order, commands are
// all there and in their place, the queue stays within two frames, and the newest frame
// is the last to arrive. The parameter is what the link drains per 10 ms tick (9600 baud
// is about 10 bytes); every write takes at most 7 bytes, so frames go out in pieces. A
// link that takes nothing at all is the stalled case below.
class SlowLink : public ::testing::TestWithParam<long> {};

TEST_P(SlowLink, DropsWholeFramesAndKeepsCommandsInOrder) {
  Rig r;
  const long perTick = GetParam();
  r.port.capacity = 7;
  r.port.room = perTick;
  for (int i = 0; i < 200; ++i) {
    r.Frame(static_cast<std::uint8_t>(i));
    if (i % 7 == 0) r.Contrast(static_cast<std::uint8_t>(i));
    r.port.room = perTick;
    r.clock.now += 10 * kMs;
    r.channel.Pump();
    ASSERT_LE(r.channel.PendingBytes(), 2 * kFrameSize + 2) << "after frame " << i;
  }
  r.port.room = -1;
  r.channel.Pump();
  ASSERT_FALSE(r.channel.HasPending());

  const auto sent = Parse(r.port.written);
  std::vector<int> commands;
  int lastFrame = -1;
  for (const std::string& item : sent) {
    if (item[0] == 'F') {
      EXPECT_GT(Id(item), lastFrame) << "frames out of order";
      lastFrame = Id(item);
    } else {
      // Contrast i was sent right after frame i: no later frame may come before it.
      EXPECT_LE(lastFrame, Id(item));
      commands.push_back(Id(item));
    }
  }
  EXPECT_EQ(lastFrame, 199);
  std::vector<int> expected;
  for (int i = 0; i < 200; i += 7) expected.push_back(i);
  EXPECT_EQ(commands, expected);
  if (perTick < static_cast<long>(kFrameSize)) {
    EXPECT_GT(r.channel.DroppedFrames(), 0u);
  } else if (perTick > static_cast<long>(kFrameSize)) {
    EXPECT_EQ(r.channel.DroppedFrames(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(BytesPerTick, SlowLink, ::testing::Values(1, 10, 31, 32, 33, 1000));

TEST(SerialChannel, FramePartlyHandedToThePortIsCompleted) {
  Rig r;
  r.port.capacity = 10;
  r.Frame(1);  // 10 bytes out, 22 waiting
  r.port.busy = true;
  r.Frame(2);
  r.Frame(3);  // replaces 2, which never started
  r.port.busy = false;
  r.Wait(100 * kMs);
  EXPECT_EQ(Parse(r.port.written), (std::vector<std::string>{"F1", "F3"}));
  EXPECT_EQ(r.channel.DroppedFrames(), 1u);
}

TEST(SerialChannel, StalledLinkKeepsMemoryBoundedAndTheLatestLevels) {
  Rig r;
  r.port.busy = true;
  // Under the budget every command is kept as sent.
  for (std::uint8_t v = 0; v < 100; ++v) r.Contrast(v % 16);
  EXPECT_EQ(r.channel.PendingBytes(), 200u);
  // A link that never moves while the ticks and a slider go on.
  for (int i = 0; i < 5000; ++i) {
    r.Frame(static_cast<std::uint8_t>(i));
    r.Contrast(static_cast<std::uint8_t>(i % 16));
    r.channel.Send({0x0E, static_cast<std::uint8_t>(i % 13)});
    ASSERT_LE(r.channel.PendingBytes(), SerialChannel::kCommandBudget + kFrameSize + 4);
  }
  r.port.busy = false;
  r.Wait(100 * kMs);
  SerialDecoder lcd(kZarvikController, 16, 2);
  lcd.Feed(r.port.written);
  EXPECT_EQ(lcd.Contrast(), 4999 % 16);
  EXPECT_EQ(lcd.Backlight(), 4999 % 13);
  EXPECT_EQ(lcd.Frames(), 1);  // only the newest frame went out
  EXPECT_EQ(r.port.written[r.port.written.size() - 4 - kFrameSize + 1], 4999 % 256);
}

// The device goes away mid-run (USB adapter pulled) and comes back.
TEST(SerialChannel, VanishedDeviceIsClosedOnceAndReopenedEverySecond) {
  Rig r;
  r.Frame(1);
  r.port.gone = true;
  r.Frame(2);  // the write fails
  EXPECT_EQ(r.port.closes, 1);
  EXPECT_EQ(r.channel.State(), SerialChannel::Link::kLost);
  EXPECT_FALSE(r.channel.IsOpen());

  // Ticks and slider moves go on for 5.5 s: no crash, no message, no second close, one
  // attempt per second.
  const int writesWhenLost = r.port.writes;
  for (int i = 0; i < 550; ++i) {
    r.Frame(static_cast<std::uint8_t>(i));
    if (i == 300) r.Contrast(9);
    r.clock.now += 10 * kMs;
    r.channel.Pump();
  }
  EXPECT_EQ(r.port.closes, 1);
  EXPECT_TRUE(r.prompts.messages.empty());
  EXPECT_EQ(r.port.writes, writesWhenLost);
  EXPECT_EQ(r.port.opened.size(), 1u + 5u);
  EXPECT_EQ(r.port.opened.back(), SystemSerialDevice(1));

  r.port.gone = false;
  r.port.written.clear();
  r.Wait(1000 * kMs);
  EXPECT_EQ(r.channel.State(), SerialChannel::Link::kOpen);
  // The level set while it was away goes first; stale frames do not.
  EXPECT_EQ(Parse(r.port.written), std::vector<std::string>{"C9"});
  r.Frame(77);
  EXPECT_EQ(Parse(r.port.written), (std::vector<std::string>{"C9", "F77"}));
}

TEST(SerialChannel, FailureMidFrameDoesNotResendItsTail) {
  Rig r;
  r.port.capacity = 20;
  r.port.failFromWrite = 2;  // the first write takes 20 bytes of frame 1, the second fails
  r.Frame(1);
  r.Wait(20 * kMs);
  EXPECT_EQ(r.channel.State(), SerialChannel::Link::kLost);
  EXPECT_FALSE(r.channel.HasPending());
  r.port.failFromWrite = 0;
  r.port.capacity = 0;
  r.Wait(1000 * kMs);
  ASSERT_TRUE(r.channel.IsOpen());
  r.port.written.clear();
  r.Frame(2);
  EXPECT_EQ(Parse(r.port.written), std::vector<std::string>{"F2"});
}

TEST(SerialChannel, CloseStopsRetrying) {
  Rig r;
  r.port.gone = true;
  r.Frame(1);
  ASSERT_EQ(r.channel.State(), SerialChannel::Link::kLost);
  r.channel.Close();
  r.Contrast(3);
  r.Wait(5000 * kMs);
  EXPECT_EQ(r.port.opened.size(), 1u);
  EXPECT_FALSE(r.channel.HasPending());
  EXPECT_EQ(r.channel.State(), SerialChannel::Link::kClosed);
}

}  // namespace
}  // namespace pixelune

namespace pixelune {
namespace {

// A device found again after a loss that is now some session's terminal: refused (by the
// port), said once for that loss, and the retries go on quietly until it is a display again.
TEST(SerialChannel, SessionTerminalMetOnReconnectIsSaidOncePerLoss) {
  Rig r;
  for (int loss = 0; loss < 2; ++loss) {
    r.port.gone = true;
    r.Frame(1);
    ASSERT_EQ(r.channel.State(), SerialChannel::Link::kLost);
    r.port.gone = false;
    r.port.reopenError = kSessionTerminalRefused;
    r.Wait(3500 * kMs);
    EXPECT_EQ(r.port.reopened.size(), 3u * static_cast<std::size_t>(loss + 1) + loss);
    ASSERT_EQ(r.prompts.messages.size(), static_cast<std::size_t>(loss + 1));
    const auto& m = r.prompts.messages.back();
    EXPECT_EQ(m.title, "Port s\xE9rie");
    EXPECT_NE(m.text.find("COM1"), std::string::npos);
    EXPECT_NE(m.text.find(kSessionTerminalRefused), std::string::npos);
    EXPECT_EQ(r.channel.State(), SerialChannel::Link::kLost);
    r.port.reopenError.clear();
    r.Wait(1000 * kMs);
    ASSERT_EQ(r.channel.State(), SerialChannel::Link::kOpen);
  }
  // The user's own "Appliquer" never goes through the stricter reopen.
  EXPECT_EQ(r.port.opened.front(), SystemSerialDevice(1));
}

// What the event loop is asked to wait for: the port's hangup alone when idle, its room while
// bytes wait, a moment while the port holds back or the device is lost.
TEST(SerialChannel, SaysWhatToWaitForAndWhenThatChanges) {
  Rig r;
  int told = 0;
  const Subscription waits = r.channel.OnWaitChanged([&] { ++told; });
  using S = WaitState;
  const S idle{{{.descriptor = 7}}};
  r.port.descriptor = 7;
  EXPECT_EQ(WaitsOf(r.channel), idle);

  r.port.busy = true;
  r.Contrast(3);
  EXPECT_EQ(WaitsOf(r.channel), (S{{{.descriptor = 7, .write = true}}}));
  EXPECT_GE(told, 1);

  r.port.hold = 20 * kMs;
  EXPECT_EQ(WaitsOf(r.channel), (S{{}, r.clock.now + 20 * kMs}));
  r.port.hold = 0;
  r.port.descriptor = -1;  // nothing to watch: come back soon
  EXPECT_EQ(WaitsOf(r.channel), (S{{}, r.clock.now + SerialChannel::kNoDescriptorRetryNs}));
  r.port.descriptor = 7;

  r.port.busy = false;
  told = 0;
  r.channel.Pump();
  EXPECT_EQ(told, 1);
  EXPECT_EQ(WaitsOf(r.channel), idle);

  r.port.gone = true;
  r.Frame(1);
  const std::int64_t retry = r.clock.now + SerialChannel::kRetryIntervalNs;
  EXPECT_EQ(WaitsOf(r.channel), (S{{}, retry}));
  r.clock.now += 400 * kMs;
  EXPECT_EQ(WaitsOf(r.channel), (S{{}, retry}));

  r.channel.Close();
  EXPECT_EQ(WaitsOf(r.channel), S{});
}

}  // namespace
}  // namespace pixelune
