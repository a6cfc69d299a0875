// The virtual I2C bus as a master's bytes reach the virtual module: cut into messages from a
// stream fed whole or in pieces, the same messages come out; each encodes back to the bytes
// it came from; and the module behind the expander keeps its screen's size whatever comes.
// The first byte: bit 0 the wiring, bits 1 on seed the pieces.
#include "fuzz_check.h"
#include "i2c_socket_wire.h"
#include "output/hd44780_emulator.h"
#include "output/pcf8574.h"

using namespace pixelune;

namespace {

struct Outcome {
  std::vector<std::string> messages;  // each encoded again
  bool broken = false;
  bool operator==(const Outcome&) const = default;
};

void Take(i2c_wire::Reader& r, Outcome& o) {
  i2c_wire::Message m;
  while (r.Next(m)) {
    FUZZ_CHECK(m.kind == i2c_wire::kWrite || m.kind == i2c_wire::kProbe);
    FUZZ_CHECK(m.address >= 0 && m.address <= 0x7F);
    FUZZ_CHECK(m.bytes.size() <= i2c_wire::kMaxLength);
    o.messages.push_back(
        i2c_wire::Encode(m.kind, m.address,
                         {reinterpret_cast<const std::uint8_t*>(m.bytes.data()), m.bytes.size()}));
  }
  o.broken = r.Broken();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  const std::uint8_t shape = in.Byte();
  const std::string stream = in.Rest();

  i2c_wire::Reader whole;
  whole.Feed(stream);
  Outcome a;
  Take(whole, a);
  i2c_wire::Reader pieces;
  Outcome b;
  std::size_t at = 0;
  for (std::size_t n : fuzz::PieceSizes(stream.size(), static_cast<std::uint8_t>(shape >> 1))) {
    pieces.Feed(std::string_view(stream).substr(at, n));
    Take(pieces, b);
    at += n;
  }
  FUZZ_CHECK(a == b);

  // Until the stream broke, the messages are its bytes exactly.
  std::string joined;
  for (const auto& m : a.messages) joined += m;
  FUZZ_CHECK(stream.compare(0, joined.size(), joined) == 0);

  Hd44780Emulator module;
  Pcf8574Module expander(module, Pcf8574WiringAt(shape & 1), false);
  for (const auto& m : a.messages) expander.Feed(std::string_view(m).substr(i2c_wire::kHeaderSize));
  const auto screen = module.Screen(20, 4);
  FUZZ_CHECK(screen.size() == 4);
  for (const auto& line : screen) FUZZ_CHECK(line.size() == 20);
  return 0;
}
