// HD44780 register-write logs: fed whole or in pieces, the module ends in the same state, and
// its screen keeps the asked size. The first byte: bit 0 a bidirectional port, the rest seeds
// the pieces.
#include "fuzz_check.h"
#include "output/hd44780_emulator.h"

using namespace pixelune;

namespace {

// What the whole and the pieced run are compared by. The defaulted == covers each field, so state
// not copied in here could differ between the two runs unnoticed.
struct Seen {
  std::array<std::uint8_t, Hd44780Emulator::kDdramSize> ddram;
  std::vector<std::string> screen;
  int ac, flags, shift, instructions, characters, overruns, unknown;
  bool operator==(const Seen&) const = default;
};

Seen Of(const Hd44780Emulator& m, const RegisterLogDecoder& d) {
  // Shifts bind tighter than |, so each mode gets its own bit: increment and display on alone give
  // 2 + 8 = 10.
  const int flags = m.AddressesCgram() | m.Increment() << 1 | m.ShiftsDisplay() << 2 |
                    m.DisplayOn() << 3 | m.CursorOn() << 4 | m.BlinkOn() << 5 | m.EightBit() << 6 |
                    m.TwoLines() << 7;
  // The order must follow the fields of Seen; swapped ints would still compile.
  return {m.Ddram(),        m.Screen(20, 4),       m.AddressCounter(),  flags,
          m.DisplayShift(), m.InstructionsTaken(), m.CharactersTaken(), m.Overruns(),
          d.Unknown()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  const std::uint8_t shape = in.Byte();
  Hd44780Emulator::Options options;
  options.bidirectional = shape & 1;
  const std::string log = in.Rest();

  Hd44780Emulator wholeModule(options);
  RegisterLogDecoder whole(wholeModule);
  whole.Feed(log.data(), log.size());
  Hd44780Emulator piecesModule(options);
  RegisterLogDecoder pieces(piecesModule);
  std::size_t at = 0;
  // The shift drops the port bit, so a shape of 7 means bidirectional with seed 3. Both modules
  // share the same options, leaving the cuts as the one difference between the runs.
  for (std::size_t n : fuzz::PieceSizes(log.size(), static_cast<std::uint8_t>(shape >> 1))) {
    pieces.Feed(log.data() + at, n);
    at += n;
  }
  FUZZ_CHECK(Of(wholeModule, whole) == Of(piecesModule, pieces));

  for (int columns : {16, 20})
    for (int lines : {2, 4}) {
      const auto screen = wholeModule.Screen(columns, lines);
      FUZZ_CHECK(screen.size() == static_cast<std::size_t>(lines));
      for (const auto& row : screen) FUZZ_CHECK(row.size() == static_cast<std::size_t>(columns));
    }
  // Two bytes make a record and an odd last byte counts for none: 7 bytes allow at most 3.
  const auto records = static_cast<int>(log.size() / 2);
  FUZZ_CHECK(wholeModule.InstructionsTaken() + wholeModule.CharactersTaken() <= records);
  FUZZ_CHECK(whole.Unknown() <= records);
  FUZZ_CHECK(wholeModule.AddressCounter() < 0x80);
  return 0;
}
