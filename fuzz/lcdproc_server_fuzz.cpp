// The LCDproc server fed any bytes by two clients: it never fails, its answers and memory
// stay within their bounds, and every screen it composes fills the display's cells exactly.
#include "fuzz_check.h"
#include "lcdproc/server.h"

using namespace pixelune;

namespace {

class StepClock : public Clock {
 public:
  std::int64_t now = 0;
  std::int64_t MonotonicNs() const override { return now; }
  void Pause(std::int64_t ns) override { now += ns; }
  LocalDateTime Now() const override { return {}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  const std::uint8_t shape = in.Byte();
  const std::string text = in.Rest();

  StepClock clock;
  LcdSettings settings;
  settings.C = (shape & 1) ? 20 : 16;
  settings.L = (shape & 2) ? 4 : 2;
  settings.barFill = "#";
  lcdproc::Limits limits;
  limits.screensPerClient = 4;
  limits.widgetsPerScreen = 16;
  limits.lineBytes = 256;
  limits.outputBytes = 2048;
  limits.clientBytes = 16 * 1024;
  lcdproc::Server server(clock, settings, limits);
  const int a = server.Connect();
  const int b = server.Connect();
  server.Receive(b, "hello\nscreen_add b\nscreen_set b -priority foreground\n");

  // The bytes go in pieces, alternately to each client, with time passing between them.
  const std::size_t step = shape / 4 + 1;
  for (std::size_t at = 0; at < text.size(); at += step) {
    const std::string_view piece = std::string_view(text).substr(at, step);
    server.Receive((at / step) % 2 ? b : a, piece);
    clock.now += static_cast<std::int64_t>(piece.empty() ? 0 : piece[0] & 0x3F) * 40'000'000;
    for (int c : {a, b}) {
      FUZZ_CHECK(server.Pending(c).size() <= limits.outputBytes);
      if (!piece.empty() && (piece[0] & 1)) server.Sent(c, server.Pending(c).size());
    }
    DisplayFrame frame;
    if (server.Compose(frame)) {
      FUZZ_CHECK(frame.count == settings.L);
      for (int i = 0; i < frame.count; ++i)
        FUZZ_CHECK(frame.text[static_cast<std::size_t>(i)].size() ==
                   static_cast<std::size_t>(settings.C));
    }
  }
  // Only time lets a client go: one that never said hello, or left its answers untaken.
  FUZZ_CHECK(server.ClientCount() == 2 || clock.now >= 10'000'000'000);
  return 0;
}
