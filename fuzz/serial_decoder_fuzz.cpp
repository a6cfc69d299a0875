// The serial decoder: a stream fed whole or in pieces gives the same screen, levels and
// counts, and the screen keeps the display's size whatever comes down the line.
// The first byte chooses the module: bit 0 Crystalfontz, bit 1 twenty columns, bit 2 four
// lines, the rest seeds the pieces.
#include "fuzz_check.h"
#include "output/serial_decoder.h"

using namespace pixelune;

namespace {

struct Seen {
  std::vector<std::string> lines;
  std::string status;
  std::optional<int> contrast, backlight;
  int setUps, frames;
  std::size_t ignored;
  bool operator==(const Seen&) const = default;
};

Seen Of(const SerialDecoder& d) {
  return {d.Lines(),  d.Status(), d.Contrast(),    d.Backlight(),
          d.SetUps(), d.Frames(), d.IgnoredBytes()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  const std::uint8_t shape = in.Byte();
  const SerialController& controller = (shape & 1) ? kCrystalfontzController : kZarvikController;
  const int columns = (shape & 2) ? 20 : 16, lines = (shape & 4) ? 4 : 2;
  const std::string stream = in.Rest();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());

  SerialDecoder whole(controller, columns, lines);
  whole.Feed({bytes, stream.size()});
  SerialDecoder pieces(controller, columns, lines);
  std::size_t at = 0;
  for (std::size_t n : fuzz::PieceSizes(stream.size(), static_cast<std::uint8_t>(shape >> 3))) {
    pieces.Feed({bytes + at, n});
    at += n;
  }
  FUZZ_CHECK(Of(whole) == Of(pieces));

  const auto screen = whole.Lines();
  FUZZ_CHECK(screen.size() == static_cast<std::size_t>(lines));
  for (const auto& line : screen) FUZZ_CHECK(line.size() == static_cast<std::size_t>(columns));
  FUZZ_CHECK(whole.IgnoredBytes() <= stream.size());
  FUZZ_CHECK(static_cast<std::size_t>(whole.Frames()) <= stream.size());
  if (whole.Contrast()) FUZZ_CHECK(*whole.Contrast() >= 0 && *whole.Contrast() <= 255);
  if (whole.Backlight()) FUZZ_CHECK(*whole.Backlight() >= 0 && *whole.Backlight() <= 255);
  if (!controller.levels) FUZZ_CHECK(!whole.Contrast() && !whole.Backlight());
  return 0;
}
