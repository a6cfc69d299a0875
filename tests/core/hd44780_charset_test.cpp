// French text on an HD44780: Windows-1252 to each character ROM, the glyphs for the letters a
// ROM lacks, and the eight slots they share, read back from a virtual module as the glass
// would show them.
#include "output/hd44780_charset.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display_lines.h"
#include "fakes/fakes.h"
#include "output/big_digits.h"
#include "output/hd44780_emulator.h"
#include "shell/app_context.h"

namespace pixelune {
namespace {

using Rows = std::vector<std::string>;

TEST(CharacterRom, CharactersToCodes) {
  const struct Case {
    CharacterRom rom;
    std::uint8_t c;
    int code;  // -1: the ROM has no such glyph
  } cases[] = {
      {CharacterRom::kAsIs, 0xE9, 0xE9},  // as is: every byte goes out unchanged
      {CharacterRom::kAsIs, 0x01, 0x01}, {CharacterRom::kA00, 'A', 'A'},
      {CharacterRom::kA00, '}', '}'},    {CharacterRom::kA00, '\\', -1},  // 0x5C draws a yen sign
      {CharacterRom::kA00, '~', -1},                                      // 0x7E draws an arrow
      {CharacterRom::kA00, 0xA5, 0x5C},                                   // yen
      {CharacterRom::kA00, 0xE4, 0xE1},                                   // ä
      {CharacterRom::kA00, 0xF6, 0xEF},                                   // ö
      {CharacterRom::kA00, 0xFC, 0xF5},                                   // ü
      {CharacterRom::kA00, 0xDF, 0xE2},                                   // ß
      {CharacterRom::kA00, 0xB5, 0xE4},                                   // µ
      {CharacterRom::kA00, 0xF1, 0xEE},                                   // ñ
      {CharacterRom::kA00, 0xB0, 0xDF},                                   // °
      {CharacterRom::kA00, 0xF7, 0xFD},                                   // ÷
      {CharacterRom::kA00, 0xE9, -1},                                     // é
      {CharacterRom::kA00, 0xC4, -1},  // Ä: only the small one is there
      {CharacterRom::kA00, 0x01, -1},  // a control
      {CharacterRom::kA00, 0x80, -1},  // €
      {CharacterRom::kA02, '\\', '\\'},  {CharacterRom::kA02, '~', '~'},
      {CharacterRom::kA02, 0xE9, 0xE9},  // é
      {CharacterRom::kA02, 0xC7, 0xC7},  // Ç
      {CharacterRom::kA02, 0xB0, 0xB0},  // °
      {CharacterRom::kA02, 0xB4, 0xAF},  // acute accent
      {CharacterRom::kA02, 0x93, 0x12},  // “
      {CharacterRom::kA02, 0x83, 0xA8},  // ƒ
      {CharacterRom::kA02, 0xA0, 0x20},  // no-break space
      {CharacterRom::kA02, 0x9C, -1},    // œ
      {CharacterRom::kA02, 0xD8, -1},    // Ø: 0xD8 draws a phi
      {CharacterRom::kA02, 0xA8, -1},    // diaeresis: 0xA8 draws ƒ
      {CharacterRom::kA02, 0x7F, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RomCode(c.rom, c.c), c.code)
        << static_cast<int>(c.rom) << " 0x" << std::hex << static_cast<int>(c.c);
}

TEST(CharacterRom, EachCodeReadsBackAsTheCharacterSentForIt) {
  // The virtual module reads the codes back with the same tables: any code two characters
  // share, or a character the inverse misses, shows here.
  const std::array<std::uint8_t, 64> noGlyphs{};
  for (CharacterRom rom : {CharacterRom::kA00, CharacterRom::kA02}) {
    std::set<int> used;
    for (int c = 0x20; c <= 0xFF; ++c) {
      const int code = RomCode(rom, static_cast<std::uint8_t>(c));
      if (code < 0 || c == 0xA0) continue;
      EXPECT_TRUE(used.insert(code).second) << "code 0x" << std::hex << code << " twice";
      EXPECT_EQ(RomCharacter(rom, static_cast<std::uint8_t>(code), noGlyphs), c)
          << static_cast<int>(rom) << " 0x" << std::hex << c;
    }
  }
  // Codes no Windows-1252 character draws: a katakana, the A02's Cyrillic.
  EXPECT_EQ(RomCharacter(CharacterRom::kA00, 0xB1, noGlyphs), kNoCharacter);
  EXPECT_EQ(RomCharacter(CharacterRom::kA02, 0x80, noGlyphs), kNoCharacter);
  // An empty user-defined character is nothing Pixelune defined.
  EXPECT_EQ(RomCharacter(CharacterRom::kA00, 0x03, noGlyphs), kNoCharacter);
}

// Every letter of Windows-1252 beyond ASCII (the modifier circumflex 0x88 is an accent).
constexpr char kLetters[] =
    "\x83\x8A\x8C\x8E\x9A\x9C\x9E\x9F\xAA\xB5\xBA"
    "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF"
    "\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD8\xD9\xDA\xDB\xDC\xDD\xDE\xDF"
    "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF"
    "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF";

TEST(CharacterRom, EveryLetterEitherRomLacksHasAGlyph) {
  for (CharacterRom rom : {CharacterRom::kA00, CharacterRom::kA02})
    for (char ch : std::string_view(kLetters)) {
      const auto letter = static_cast<std::uint8_t>(ch);
      EXPECT_TRUE(RomCode(rom, letter) >= 0 || FindGlyph(letter))
          << static_cast<int>(rom) << " lacks 0x" << std::hex << static_cast<int>(letter);
    }
}

TEST(CharacterRom, EachGlyphDrawsOneLetterAlone) {
  std::set<std::array<std::uint8_t, 8>> drawings;
  std::set<std::uint8_t> letters;
  for (const Glyph& g : AccentGlyphs()) {
    const std::uint8_t letter = g.letter;
    EXPECT_TRUE(letters.insert(letter).second) << "0x" << std::hex << int{letter} << " twice";
    EXPECT_TRUE(drawings.insert(g.rows).second)
        << "0x" << std::hex << int{letter} << " drawn as another letter";
    for (std::uint8_t row : g.rows) EXPECT_LT(row, 0x20);
    // The module gives the rows back as the letter: the glass reads it.
    EXPECT_EQ(LetterOfGlyph(g.rows), letter);
    EXPECT_EQ(FindGlyph(letter), &g);
    // The base letter stands in for it when no slot is free: both ROMs must draw it.
    EXPECT_GE(RomCode(CharacterRom::kA00, g.base), 0) << std::hex << int{letter};
    EXPECT_GE(RomCode(CharacterRom::kA02, g.base), 0) << std::hex << int{letter};
  }
  // Letters beside the accented ones: the backslash and tilde A00 draws as yen and arrow.
  EXPECT_NE(FindGlyph('\\'), nullptr);
  EXPECT_NE(FindGlyph('~'), nullptr);
}

TEST(CharacterRom, StandInsAreCharactersTheRomDraws) {
  const struct Case {
    CharacterRom rom;
    std::uint8_t c, standIn;
  } cases[] = {
      {CharacterRom::kA00, 0xE9, 'e'},  {CharacterRom::kA00, 0xC7, 'C'},
      {CharacterRom::kA00, 0x9C, 'o'},  {CharacterRom::kA00, 0xE1, 'a'},  // á: no glyph
      {CharacterRom::kA00, '\\', ' '},  {CharacterRom::kA00, '~', '-'},
      {CharacterRom::kA00, 0x92, '\''}, {CharacterRom::kA00, 0x96, '-'},
      {CharacterRom::kA00, 0x80, 'E'},  {CharacterRom::kA00, 0x01, ' '},
      {CharacterRom::kA00, 0xA9, '?'},  {CharacterRom::kA02, 0xD8, 'O'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StandIn(c.rom, c.c), c.standIn) << std::hex << static_cast<int>(c.c);
}

// The engine, the HD44780 driver and a virtual module with the character ROM set.
struct RomRig {
  explicit RomRig(CharacterRom rom, std::int16_t columns = 20, std::int16_t lines = 2)
      : settings{.TypeLCD = kHd44780, .COM = 888, .C = columns, .L = lines} {
    settings.barFill = "#";
    settings.barEmpty = " ";
    settings.jeu_caracteres = static_cast<std::int16_t>(rom);
  }
  // One refresh of these lines; returns the glyphs written during it.
  int Show(const Rows& lines) {
    std::vector<std::string> templates(4);
    for (std::size_t i = 0; i < lines.size(); ++i) templates[i] = lines[i];
    if (!applied) {
      engine.ApplyLines({templates[0], templates[1], templates[2], templates[3]},
                        {modes[0], modes[1], modes[2], modes[3]});
      applied = true;
    } else {
      for (int i = 0; i < settings.L; ++i)
        engine.RestartLine(i, templates[static_cast<std::size_t>(i)]);
    }
    const int before = lcd.GlyphRowsTaken();
    clock.now += 100'000'000;
    engine.RefreshTick();
    return (lcd.GlyphRowsTaken() - before) / 8;
  }
  Rows Glass() const {
    return lcd.Screen(settings.C, settings.L, CharacterRomOf(settings.jeu_caracteres));
  }
  // The slot letters the module holds, '.' for none.
  std::string Slots() const {
    std::string out;
    for (int s = 0; s < 8; ++s) {
      const std::uint8_t letter =
          LetterOfGlyph(std::span<const std::uint8_t, 8>(lcd.Cgram().data() + s * 8, 8));
      out += letter ? static_cast<char>(letter) : '.';
    }
    return out;
  }
  Rows Preview() const {
    Rows out;
    const std::string& p = writer.Preview();
    for (std::size_t at = 0;;) {
      const std::size_t end = p.find("\r\n", at);
      out.push_back(p.substr(at, end - at));
      if (end == std::string::npos) break;
      at = end + 2;
    }
    return out;
  }

  Rows modes{"1", "1", "1", "1"};  // scroll modes, read when the lines are first applied
  testkit::FakeClock clock;
  Hd44780Emulator lcd{{.clock = &clock}};
  LcdSettings settings;
  testkit::FakeSerialPort port;
  testkit::FakeFileSystem fs;
  testkit::FakePrompts prompts;
  testkit::FakeRegional regional;
  SerialChannel serial{port, fs, prompts, clock};
  ParallelHd44780Bus driver{lcd, clock, settings};
  NoTcpSocket tcp;
  NoI2cBus i2c;
  DisplayDrivers drivers{{settings, serial, driver, driver, i2c, clock, tcp, prompts}};
  LineWriter writer{drivers.Choice()};
  DisplayEngine engine{settings, writer, regional};
  bool applied = false;
};

std::string Row(std::string_view text, std::size_t width = 20) {
  std::string row(text.substr(0, width));
  row.append(width - row.size(), ' ');
  return row;
}

TEST(GlyphSlots, ScreensAndTheSlotsTheyLoad) {
  struct Step {
    Rows lines;
    int written;        // glyphs defined by this frame
    std::string slots;  // the module's eight slots afterwards
    Rows glass;         // what the module shows, also what the preview shows
  };
  const struct Case {
    const char* name;
    CharacterRom rom;
    std::vector<Step> steps;
  } cases[] = {
      {"the letters A00 lacks get slots; what it has goes out as its codes",
       CharacterRom::kA00,
       {{{"M\xE9moire \xE0 45 \xB0"
          "C",
          "\xE4\xF6\xFC\xDF \\~"},
         4,
         "\xE9\xE0\\~....",
         {"M\xE9moire \xE0 45 \xB0"
          "C",
          "\xE4\xF6\xFC\xDF \\~"}}}},
      {"a steady screen defines nothing more",
       CharacterRom::kA00,
       {{{"D\xE9"
          "bit",
          "Dur\xE9"
          "e"},
         1,
         "\xE9.......",
         {"D\xE9"
          "bit",
          "Dur\xE9"
          "e"}},
        {{"D\xE9"
          "bit",
          "Dur\xE9"
          "e"},
         0,
         "\xE9.......",
         {"D\xE9"
          "bit",
          "Dur\xE9"
          "e"}}}},
      {"the ninth missing letter falls back to its base letter, never to a wrong glyph",
       CharacterRom::kA00,
       {{{"\xE9\xE8\xEA\xEB\xE0\xE2\xE7\xF9", "\xF4\xEE"},
         8,
         "\xE9\xE8\xEA\xEB\xE0\xE2\xE7\xF9",
         {"\xE9\xE8\xEA\xEB\xE0\xE2\xE7\xF9", "oi"}}}},
      {"a letter that leaves the screen gives its slot up, least recently seen first",
       CharacterRom::kA00,
       {{{"\xE9\xE8\xEA\xEB\xE0\xE2\xE7\xF9", ""},
         8,
         "\xE9\xE8\xEA\xEB\xE0\xE2\xE7\xF9",
         {"\xE9\xE8\xEA\xEB\xE0\xE2\xE7\xF9", ""}},
        {{"e\xE8\xEA\xEB\xE0\xE2\xE7\xF9", ""},
         0,
         "\xE9\xE8\xEA\xEB\xE0\xE2\xE7\xF9",
         {"e\xE8\xEA\xEB\xE0\xE2\xE7\xF9", ""}},
        {{"ee\xEA\xEB\xE0\xE2\xE7\xF9", ""},
         0,
         "\xE9\xE8\xEA\xEB\xE0\xE2\xE7\xF9",
         {"ee\xEA\xEB\xE0\xE2\xE7\xF9", ""}},
        // é left first: ô takes its slot, then î takes è's.
        {{"ee\xEA\xEB\xE0\xE2\xE7\xF9", "\xF4"},
         1,
         "\xF4\xE8\xEA\xEB\xE0\xE2\xE7\xF9",
         {"ee\xEA\xEB\xE0\xE2\xE7\xF9", "\xF4"}},
        {{"ee\xEA\xEB\xE0\xE2\xE7\xF9", "\xF4\xEE"},
         1,
         "\xF4\xEE\xEA\xEB\xE0\xE2\xE7\xF9",
         {"ee\xEA\xEB\xE0\xE2\xE7\xF9", "\xF4\xEE"}}}},
      {"a letter back on screen finds its glyph still loaded",
       CharacterRom::kA00,
       {{{"\xE9", ""}, 1, "\xE9.......", {"\xE9", ""}},
        {{"\xE8", ""}, 1, "\xE9\xE8......", {"\xE8", ""}},
        {{"\xE9", ""}, 0, "\xE9\xE8......", {"\xE9", ""}}}},
      {"A02 has the accents; only oe and the capitals it lacks take slots",
       CharacterRom::kA02,
       {{{"\xC9t\xE9 \\~ \xB0", "c\x9Cur \x8C"},
         2,
         "\x9C\x8C......",
         {"\xC9t\xE9 \\~ \xB0", "c\x9Cur \x8C"}}}},
      {"A02 draws the slashed O and the carons from slots",
       CharacterRom::kA02,
       {{{"\xD8re \x8A\x9A", "\x9F\xF8"},
         4,
         "\xD8\x8A\x9A\x9F....",
         {"\xD8re \x8A\x9A", "\x9F\xF8"}}}},
      {"A00 draws the tilde, ring and acute letters from slots",
       CharacterRom::kA00,
       {{{"S\xE3o Jo\xE3o", "\xC5r\xF8 \xED\xF1"},
         4,
         "\xE3\xC5\xF8\xED....",
         {"S\xE3o Jo\xE3o", "\xC5r\xF8 \xED\xF1"}}}},
  };
  for (const Case& c : cases) {
    RomRig r(c.rom);
    int n = 0;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(std::string(c.name) + ", frame " + std::to_string(++n));
      EXPECT_EQ(r.Show(step.lines), step.written);
      EXPECT_EQ(r.Slots(), step.slots);
      const Rows glass = {Row(step.glass[0]), Row(step.glass[1])};
      EXPECT_EQ(r.Glass(), glass);
      EXPECT_EQ(r.Preview(), glass);
    }
    EXPECT_EQ(r.lcd.Overruns(), 0);
  }
}

// Pictures named by a letter: eight rows of its code.
GlyphRows Picture(char name) {
  GlyphRows rows;
  rows.fill(static_cast<std::uint8_t>(name));
  return rows;
}

TEST(GlyphSlots, TheMostShownWinAndTheRestFallBackTheSameEveryFrame) {
  struct Step {
    // The pictures in reading order, a letter once for each cell it is shown in.
    std::string needs;
    std::string slots;  // afterwards, '.' for a free slot
    int written;        // slots whose picture changed
  };
  const std::string nine = "abcdefghi";
  const std::string twelve = "abcdefghijjjjjkkkll";
  const struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"one picture", {{"a", "a.......", 1}, {"aaaa", "a.......", 0}}},
      {"eight fit", {{"abcdefgh", "abcdefgh", 8}}},
      {"a ninth of as many cells falls back, frame after frame",
       {{nine, "abcdefgh", 8}, {nine, "abcdefgh", 0}}},
      {"twelve: the most cells first, ties in reading order",
       {{twelve, "abcdejkl", 8}, {twelve, "abcdejkl", 0}}},
      {"a newcomer shown more takes the slot of the last in reading order; it comes back after",
       {{"abcdefgh", "abcdefgh", 8},
        {"abcdefghiii", "abcdefgi", 1},
        {"abcdefghiii", "abcdefgi", 0},
        {"abcdefgh", "abcdefgh", 1}}},
      {"a free slot before the one whose picture left longest ago",
       {{"ab", "ab......", 2}, {"b", "ab......", 0}, {"bc", "abc.....", 1}}},
  };
  for (const Case& c : cases) {
    GlyphSlots slots;
    int n = 0;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(std::string(c.name) + ", frame " + std::to_string(++n));
      std::vector<GlyphNeed> needs;
      std::string names;
      for (char name : step.needs) {
        const std::size_t at = names.find(name);
        if (at == std::string::npos) {
          names += name;
          needs.push_back({Picture(name), 1});
        } else {
          ++needs[at].cells;
        }
      }
      slots.Assign(needs);
      std::string held;
      int written = 0;
      for (int s = 0; s < GlyphSlots::kCount; ++s) {
        const GlyphRows* rows = slots.RowsIn(s);
        held += rows ? static_cast<char>((*rows)[0]) : '.';
        if (slots.Stale(s)) ++written;
        slots.MarkWritten(s);
      }
      EXPECT_EQ(held, step.slots);
      EXPECT_EQ(written, step.written);
      // A picture without a slot is told so; the rest hold theirs.
      for (char name : names)
        EXPECT_EQ(slots.SlotOf(Picture(name)) >= 0, step.slots.find(name) != std::string::npos)
            << name;
    }
  }
}

TEST(GlyphSlots, BarPiecePictures) {
  const struct Case {
    std::uint8_t piece;
    std::uint8_t row;  // rows 0 to 6; the cursor's row 7 stays dark
    char standIn;
  } cases[] = {{kBarColumns1, 0x10, '|'},
               {2, 0x18, '|'},
               {3, 0x1C, '|'},
               {4, 0x1E, '|'},
               {kBarColumns5, 0x1F, '#'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.piece));
    GlyphRows want;
    want.fill(c.row);
    want[7] = 0;
    EXPECT_EQ(PieceRows(c.piece), want);
    EXPECT_EQ(GlyphStandIn(want), c.standIn);
  }
  EXPECT_EQ(PieceRows(kNoPiece), GlyphRows{});
  EXPECT_EQ(PieceRows(kLastPiece + 1), GlyphRows{});
  EXPECT_EQ(GlyphStandIn(GlyphRows{}), 0);
  EXPECT_EQ(GlyphStandIn(FindGlyph(0xE9)->rows), 0xE9);
}

// The module's user-defined characters as hex rows, slot by slot, for those on screen.
std::string SlotRows(const Hd44780Emulator& lcd, int slot) {
  char hex[17];
  for (int r = 0; r < 8; ++r)
    std::snprintf(hex + 2 * r, 3, "%02X", lcd.Cgram()[static_cast<std::size_t>(slot * 8 + r)]);
  return hex;
}

TEST(SmoothBars, TheBarLineDrawsFifthsFromTheSlots) {
  const struct Step {
    std::string bar;  // the bargraph line's text
    int written;      // bar glyphs defined by this frame
    std::string glass;
    int partCell;  // the column of the part-filled cell, -1 for none
    std::string partRows;
  } steps[] = {
      {"0 100 50", 2, "[########|         ]", 9, "1818181818181800"},  // 8.5 cells of 17
      {"0 100 50", 0, "[########|         ]", 9, "1818181818181800"},  // steady: no glyph
      {"0 100 51", 1, "[########|         ]", 9, "1C1C1C1C1C1C1C00"},  // the new part cell
      {"0 100 58", 1, "[#########|        ]", 10, "1E1E1E1E1E1E1E00"},
      {"0 100 100", 0, "[################# ]", -1, ""},
      {"0 100 0", 0, "[                  ]", -1, ""},
  };
  for (const CharacterRom rom : {CharacterRom::kAsIs, CharacterRom::kA00}) {
    SCOPED_TRACE(rom == CharacterRom::kAsIs ? "bytes as they are" : "A00");
    RomRig r(rom);
    r.settings.barres_lisses = 1;
    r.modes[0] = "4";
    int n = 0;
    for (const Step& step : steps) {
      SCOPED_TRACE("frame " + std::to_string(++n));
      // A00 lacks the é of the second line: one more glyph, once.
      const int letters = n == 1 && rom == CharacterRom::kA00 ? 1 : 0;
      EXPECT_EQ(r.Show({step.bar,
                        "D\xE9"
                        "bit"}),
                step.written + letters);
      EXPECT_EQ(r.Glass()[0], step.glass);
      EXPECT_EQ(r.Preview()[0], step.glass);
      if (step.glass[1] == '#') {
        EXPECT_EQ(SlotRows(r.lcd, r.lcd.DdramAt(1)), "1F1F1F1F1F1F1F00");
      }
      if (step.partCell >= 0) {
        EXPECT_EQ(SlotRows(r.lcd, r.lcd.DdramAt(static_cast<std::uint8_t>(step.partCell))),
                  step.partRows);
      }
    }
    EXPECT_EQ(r.Glass()[1], Row("D\xE9"
                                "bit"));
    EXPECT_EQ(r.lcd.Overruns(), 0);
  }
}

TEST(SmoothBars, OffOrWithoutRoomTheBarIsText) {
  // The choice off: today's bar, nothing defined.
  RomRig off(CharacterRom::kAsIs);
  off.modes[0] = "4";
  EXPECT_EQ(off.Show({"0 100 50", ""}), 0);
  EXPECT_EQ(off.Glass()[0], "[########          ]");

  // Ten pictures: the full cell (8 cells), the part cell, then the letters in reading order;
  // the last two letters stand in, frame after frame.
  RomRig r(CharacterRom::kA00);
  r.settings.barres_lisses = 1;
  r.modes[0] = "4";
  const Rows lines = {"0 100 50", "\xE9\xE8\xEA\xEB\xE0\xE2\xE7\xF9"};
  for (int frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    EXPECT_EQ(r.Show(lines), frame == 1 ? 8 : 0);
    EXPECT_EQ(r.Glass(), (Rows{"[########|         ]", Row("\xE9\xE8\xEA\xEB\xE0\xE2"
                                                           "cu")}));
    EXPECT_EQ(r.Preview(), r.Glass());
  }
}

// A big-digit line on the module: its cells from the slots, loaded once for a steady number,
// and the lines below it the number's.
TEST(BigDigitLine, CellsFromTheSlotsOnTwoAndFourLines) {
  for (const std::int16_t lines : {std::int16_t{2}, std::int16_t{4}}) {
    SCOPED_TRACE(lines);
    RomRig r(CharacterRom::kA00, 20, lines);
    r.modes[0] = "5";
    const int loaded = r.Show({"12:34", "below", "", ""});
    EXPECT_GT(loaded, 0);
    std::array<std::string, 4> text, pieces;
    DrawBigText("12:34", lines, 20, text, pieces);
    for (int l = 0; l < lines; ++l)
      for (int j = 0; j < 20; ++j) {
        const auto piece = static_cast<std::uint8_t>(pieces[static_cast<std::size_t>(l)][j]);
        const std::uint8_t code =
            r.lcd.DdramAt(static_cast<std::uint8_t>((l & 1) * 0x40 + (l >= 2 ? 20 : 0) + j));
        if (piece == kNoPiece || piece == kDigitBlank) {
          EXPECT_EQ(code, ' ') << l << "," << j;
          continue;
        }
        ASSERT_LT(code, 8) << l << "," << j;
        GlyphRows rows;
        std::copy_n(r.lcd.Cgram().begin() + code * 8, 8, rows.begin());
        EXPECT_EQ(rows, PieceRows(piece)) << l << "," << j;
      }
    EXPECT_EQ(r.Preview(), r.Glass());
    EXPECT_EQ(r.Show({"12:34", "below", "", ""}), 0) << "a steady number loads no slot again";
  }
}

TEST(GlyphSlots, AsIsSendsEveryByteUnchangedAndDefinesNothing) {
  RomRig r(CharacterRom::kAsIs);
  EXPECT_EQ(r.Show({"M\xE9moire \\~", ""}), 0);
  EXPECT_EQ(r.lcd.Screen(20, 2), (Rows{Row("M\xE9moire \\~"), Row("")}));
  EXPECT_EQ(r.Preview(), (Rows{Row("M\xE9moire \\~"), Row("")}));
}

TEST(GlyphSlots, TheTwoSecondRefreshDefinesTheLoadedGlyphsAgain) {
  // A module power-cycled unseen has lost its glyphs as well as its text.
  RomRig r(CharacterRom::kA00);
  EXPECT_EQ(r.Show({"D\xE9"
                    "bit \xE0",
                    ""}),
            2);
  int quiet = 0;
  for (int i = 0; i < 19; ++i)
    quiet +=
        r.Show({"D\xE9"
                "bit \xE0",
                ""});
  EXPECT_EQ(quiet, 0);
  EXPECT_EQ(r.Show({"D\xE9"
                    "bit \xE0",
                    ""}),
            2);
  EXPECT_EQ(r.Glass()[0], Row("D\xE9"
                              "bit \xE0"));
}

TEST(GlyphSlots, AnotherRomAppliedRedrawsTheScreenWithItsCodes) {
  RomRig r(CharacterRom::kA00);
  r.Show({"\xE9t\xE9", "\\"});
  EXPECT_EQ(r.lcd.DdramAt(0x00), 0x00);  // é in slot 0
  r.settings.jeu_caracteres = 2;
  r.drivers.Current()->Open(DisplayDriver::OpenKind::kSettings);
  EXPECT_EQ(r.Show({"\xE9t\xE9", "\\"}), 0);
  EXPECT_EQ(r.lcd.DdramAt(0x00), 0xE9);
  EXPECT_EQ(r.lcd.DdramAt(0x40), '\\');
  EXPECT_EQ(r.Glass(), (Rows{Row("\xE9t\xE9"), Row("\\")}));
}

}  // namespace
}  // namespace pixelune
