#include "output/hd44780_charset.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>

namespace pixelune {
namespace {

struct Pair {
  std::uint8_t c;   // Windows-1252
  std::uint8_t to;  // its ROM code, or its plain form
};

// Beyond ASCII, where the Japanese ROM draws a Windows-1252 character. Its 0x5C is a yen sign
// and its 0x7E an arrow, so the backslash and the tilde are not there.
constexpr Pair kA00Extra[] = {
    {0xA0, 0x20},  // no-break space
    {0xA2, 0xEC},  // cent
    {0xA5, 0x5C},  // yen
    {0xB0, 0xDF},  // degree: the semi-voiced mark
    {0xB5, 0xE4},  // micro
    {0xB7, 0xA5},  // middle dot
    {0xDF, 0xE2},  // sharp s: the beta
    {0xE4, 0xE1},  // a diaeresis
    {0xF1, 0xEE},  // n tilde
    {0xF6, 0xEF},  // o diaeresis
    {0xF7, 0xFD},  // division
    {0xFC, 0xF5},  // u diaeresis
};

// The European ROM follows Latin-1 from 0xA0 up, except at these codes.
constexpr Pair kA02Moved[] = {
    {0x83, 0xA8},  // f with hook
    {0x93, 0x12},  // left double quote
    {0x94, 0x13},  // right double quote
    {0xA0, 0x20},  // no-break space
    {0xB4, 0xAF},  // acute accent
};
// Latin-1 codes where the European ROM draws something else.
constexpr std::uint8_t kA02Other[] = {0xA0, 0xA8, 0xAC, 0xAD, 0xAF, 0xB4, 0xB8, 0xD8};

// Reads five characters into bits 4 to 0, the leftmost into bit 4: "...#." gives 00010, that is
// 0x02. The string must hold at least five; anything but '#' is a dark dot.
constexpr std::uint8_t B(const char* bits) {
  std::uint8_t v = 0;
  for (int i = 0; i < 5; ++i) v = static_cast<std::uint8_t>((v << 1) | (bits[i] == '#' ? 1 : 0));
  return v;
}

// Small letters keep the ROM's body on rows 2 to 6 with the accent above. Capitals take rows 2
// to 7 under theirs, one row lower than the ROM's, and so never draw like a small letter. A ring
// takes three rows and shortens the body under it. Every letter of Windows-1252 that one of the
// ROMs lacks is here, so that a free slot always draws it.
constexpr Glyph kGlyphs[] = {
    // clang-format off
    {0xE9, 'e', {B("...#."), B("..#.."), B(".###."), B("#...#"), B("#####"), B("#...."), B(".###."), 0}},
    {0xE8, 'e', {B(".#..."), B("..#.."), B(".###."), B("#...#"), B("#####"), B("#...."), B(".###."), 0}},
    {0xEA, 'e', {B("..#.."), B(".#.#."), B(".###."), B("#...#"), B("#####"), B("#...."), B(".###."), 0}},
    {0xEB, 'e', {B(".#.#."), B("....."), B(".###."), B("#...#"), B("#####"), B("#...."), B(".###."), 0}},
    {0xE0, 'a', {B(".#..."), B("..#.."), B(".###."), B("....#"), B(".####"), B("#...#"), B(".####"), 0}},
    {0xE2, 'a', {B("..#.."), B(".#.#."), B(".###."), B("....#"), B(".####"), B("#...#"), B(".####"), 0}},
    {0xE4, 'a', {B(".#.#."), B("....."), B(".###."), B("....#"), B(".####"), B("#...#"), B(".####"), 0}},
    {0xE7, 'c', {B("....."), B(".###."), B("#...."), B("#...."), B("#...#"), B(".###."), B("..#.."), B(".##..")}},
    {0xF9, 'u', {B(".#..."), B("..#.."), B("#...#"), B("#...#"), B("#...#"), B("#..##"), B(".##.#"), 0}},
    {0xFB, 'u', {B("..#.."), B(".#.#."), B("#...#"), B("#...#"), B("#...#"), B("#..##"), B(".##.#"), 0}},
    {0xFC, 'u', {B(".#.#."), B("....."), B("#...#"), B("#...#"), B("#...#"), B("#..##"), B(".##.#"), 0}},
    {0xF4, 'o', {B("..#.."), B(".#.#."), B(".###."), B("#...#"), B("#...#"), B("#...#"), B(".###."), 0}},
    {0xF6, 'o', {B(".#.#."), B("....."), B(".###."), B("#...#"), B("#...#"), B("#...#"), B(".###."), 0}},
    {0xEE, 'i', {B("..#.."), B(".#.#."), B(".##.."), B("..#.."), B("..#.."), B("..#.."), B(".###."), 0}},
    {0xEF, 'i', {B(".#.#."), B("....."), B(".##.."), B("..#.."), B("..#.."), B("..#.."), B(".###."), 0}},
    {0x9C, 'o', {B("....."), B("....."), B(".#.#."), B("#.#.#"), B("#.###"), B("#.#.."), B(".#.##"), 0}},
    {0xC9, 'E', {B("...#."), B("..#.."), B("#####"), B("#...."), B("####."), B("#...."), B("#...."), B("#####")}},
    {0xC8, 'E', {B(".#..."), B("..#.."), B("#####"), B("#...."), B("####."), B("#...."), B("#...."), B("#####")}},
    {0xCA, 'E', {B("..#.."), B(".#.#."), B("#####"), B("#...."), B("####."), B("#...."), B("#...."), B("#####")}},
    {0xCB, 'E', {B(".#.#."), B("....."), B("#####"), B("#...."), B("####."), B("#...."), B("#...."), B("#####")}},
    {0xC0, 'A', {B(".#..."), B("..#.."), B(".###."), B("#...#"), B("#...#"), B("#####"), B("#...#"), B("#...#")}},
    {0xC2, 'A', {B("..#.."), B(".#.#."), B(".###."), B("#...#"), B("#...#"), B("#####"), B("#...#"), B("#...#")}},
    {0xC4, 'A', {B(".#.#."), B("....."), B(".###."), B("#...#"), B("#...#"), B("#####"), B("#...#"), B("#...#")}},
    {0xD9, 'U', {B(".#..."), B("..#.."), B("#...#"), B("#...#"), B("#...#"), B("#...#"), B("#...#"), B(".###.")}},
    {0xDB, 'U', {B("..#.."), B(".#.#."), B("#...#"), B("#...#"), B("#...#"), B("#...#"), B("#...#"), B(".###.")}},
    {0xDC, 'U', {B(".#.#."), B("....."), B("#...#"), B("#...#"), B("#...#"), B("#...#"), B("#...#"), B(".###.")}},
    {0xD4, 'O', {B("..#.."), B(".#.#."), B(".###."), B("#...#"), B("#...#"), B("#...#"), B("#...#"), B(".###.")}},
    {0xD6, 'O', {B(".#.#."), B("....."), B(".###."), B("#...#"), B("#...#"), B("#...#"), B("#...#"), B(".###.")}},
    {0xCE, 'I', {B("..#.."), B(".#.#."), B(".###."), B("..#.."), B("..#.."), B("..#.."), B("..#.."), B(".###.")}},
    {0xCF, 'I', {B(".#.#."), B("....."), B(".###."), B("..#.."), B("..#.."), B("..#.."), B("..#.."), B(".###.")}},
    {0xC7, 'C', {B(".####"), B("#...."), B("#...."), B("#...."), B("#...."), B(".####"), B("..#.."), B(".##..")}},
    {0x8C, 'O', {B("....."), B(".####"), B("#.#.."), B("#.###"), B("#.#.."), B("#.#.."), B(".####"), 0}},
    {0xE1, 'a', {B("...#."), B("..#.."), B(".###."), B("....#"), B(".####"), B("#...#"), B(".####"), 0}},
    {0xE3, 'a', {B(".##.#"), B("#.##."), B(".###."), B("....#"), B(".####"), B("#...#"), B(".####"), 0}},
    {0xEC, 'i', {B(".#..."), B("..#.."), B(".##.."), B("..#.."), B("..#.."), B("..#.."), B(".###."), 0}},
    {0xED, 'i', {B("...#."), B("..#.."), B(".##.."), B("..#.."), B("..#.."), B("..#.."), B(".###."), 0}},
    {0xF2, 'o', {B(".#..."), B("..#.."), B(".###."), B("#...#"), B("#...#"), B("#...#"), B(".###."), 0}},
    {0xF3, 'o', {B("...#."), B("..#.."), B(".###."), B("#...#"), B("#...#"), B("#...#"), B(".###."), 0}},
    {0xF5, 'o', {B(".##.#"), B("#.##."), B(".###."), B("#...#"), B("#...#"), B("#...#"), B(".###."), 0}},
    {0xFA, 'u', {B("...#."), B("..#.."), B("#...#"), B("#...#"), B("#...#"), B("#..##"), B(".##.#"), 0}},
    {0xFD, 'y', {B("...#."), B("..#.."), B("#...#"), B("#...#"), B("#...#"), B(".####"), B("....#"), B(".###.")}},
    {0xFF, 'y', {B(".#.#."), B("....."), B("#...#"), B("#...#"), B("#...#"), B(".####"), B("....#"), B(".###.")}},
    {0x9A, 's', {B(".#.#."), B("..#.."), B(".####"), B("#...."), B(".###."), B("....#"), B("####."), 0}},
    {0x9E, 'z', {B(".#.#."), B("..#.."), B("#####"), B("...#."), B("..#.."), B(".#..."), B("#####"), 0}},
    {0xC1, 'A', {B("...#."), B("..#.."), B(".###."), B("#...#"), B("#...#"), B("#####"), B("#...#"), B("#...#")}},
    {0xC3, 'A', {B(".##.#"), B("#.##."), B(".###."), B("#...#"), B("#...#"), B("#####"), B("#...#"), B("#...#")}},
    {0xCC, 'I', {B(".#..."), B("..#.."), B(".###."), B("..#.."), B("..#.."), B("..#.."), B("..#.."), B(".###.")}},
    {0xCD, 'I', {B("...#."), B("..#.."), B(".###."), B("..#.."), B("..#.."), B("..#.."), B("..#.."), B(".###.")}},
    {0xD1, 'N', {B(".##.#"), B("#.##."), B("#...#"), B("##..#"), B("#.#.#"), B("#..##"), B("#...#"), B("#...#")}},
    {0xD2, 'O', {B(".#..."), B("..#.."), B(".###."), B("#...#"), B("#...#"), B("#...#"), B("#...#"), B(".###.")}},
    {0xD3, 'O', {B("...#."), B("..#.."), B(".###."), B("#...#"), B("#...#"), B("#...#"), B("#...#"), B(".###.")}},
    {0xD5, 'O', {B(".##.#"), B("#.##."), B(".###."), B("#...#"), B("#...#"), B("#...#"), B("#...#"), B(".###.")}},
    {0xDA, 'U', {B("...#."), B("..#.."), B("#...#"), B("#...#"), B("#...#"), B("#...#"), B("#...#"), B(".###.")}},
    {0xDD, 'Y', {B("...#."), B("..#.."), B("#...#"), B("#...#"), B(".#.#."), B("..#.."), B("..#.."), B("..#..")}},
    {0x9F, 'Y', {B(".#.#."), B("....."), B("#...#"), B("#...#"), B(".#.#."), B("..#.."), B("..#.."), B("..#..")}},
    {0x8A, 'S', {B(".#.#."), B("..#.."), B(".####"), B("#...."), B(".###."), B("....#"), B("....#"), B("####.")}},
    {0x8E, 'Z', {B(".#.#."), B("..#.."), B("#####"), B("...#."), B("..#.."), B(".#..."), B("#...."), B("#####")}},
    {0xE5, 'a', {B("..#.."), B(".#.#."), B("..#.."), B(".###."), B("....#"), B(".####"), B("#...#"), B(".####")}},
    {0xC5, 'A', {B("..#.."), B(".#.#."), B("..#.."), B(".###."), B("#...#"), B("#####"), B("#...#"), B("#...#")}},
    {0xF8, 'o', {B("....."), B("....."), B(".###."), B("#..##"), B("#.#.#"), B("##..#"), B(".###."), 0}},
    {0xD8, 'O', {B("....."), B(".###."), B("#...#"), B("#..##"), B("#.#.#"), B("##..#"), B("#...#"), B(".###.")}},
    {0xE6, 'a', {B("....."), B("....."), B("##.#."), B("..#.#"), B(".####"), B("#.#.."), B(".####"), 0}},
    {0xC6, 'A', {B("....."), B(".####"), B("#.#.."), B("#.#.."), B("#.###"), B("###.."), B("#.#.."), B("#.###")}},
    {0xF0, 'd', {B(".#.#."), B("..#.."), B(".#.#."), B("....#"), B(".####"), B("#...#"), B(".###."), 0}},
    {0xD0, 'D', {B("....."), B("###.."), B("#..#."), B("#...#"), B("###.#"), B("#...#"), B("#..#."), B("###..")}},
    {0xFE, 'p', {B("....."), B("#...."), B("#...."), B("####."), B("#...#"), B("####."), B("#...."), B("#....")}},
    {0xDE, 'P', {B("....."), B("#...."), B("####."), B("#...#"), B("#...#"), B("####."), B("#...."), B("#....")}},
    {0x83, 'f', {B("...##"), B("..#.."), B(".###."), B("..#.."), B("..#.."), B("..#.."), B("#.#.."), B(".#...")}},
    {0xAA, 'a', {B(".###."), B("....#"), B(".####"), B("#...#"), B(".####"), B("....."), B("#####"), 0}},
    {0xBA, 'o', {B(".###."), B("#...#"), B("#...#"), B("#...#"), B(".###."), B("....."), B("#####"), 0}},
    {'\\', ' ', {B("....."), B("#...."), B(".#..."), B("..#.."), B("...#."), B("....#"), B("....."), 0}},
    {'~', '-',  {B("....."), B("....."), B(".#..."), B("#.#.#"), B("...#."), B("....."), B("....."), 0}},
    // clang-format on
};

// Plain forms of the other characters a ROM may lack.
constexpr Pair kPlainForms[] = {
    {0x80, 'E'}, {0x82, '\''}, {0x84, '"'}, {0x85, '.'},  {0x86, '+'},  {0x88, '^'},  {0x89, '%'},
    {0x8A, 'S'}, {0x8B, '<'},  {0x8E, 'Z'}, {0x91, '\''}, {0x92, '\''}, {0x93, '"'},  {0x94, '"'},
    {0x95, '.'}, {0x96, '-'},  {0x97, '-'}, {0x98, '~'},  {0x99, 'T'},  {0x9A, 's'},  {0x9B, '>'},
    {0x9E, 'z'}, {0x9F, 'Y'},  {0xA0, ' '}, {0xA6, '|'},  {0xA8, '"'},  {0xAA, 'a'},  {0xAB, '<'},
    {0xAD, '-'}, {0xAF, '-'},  {0xB0, 'o'}, {0xB2, '2'},  {0xB3, '3'},  {0xB4, '\''}, {0xB5, 'u'},
    {0xB7, '.'}, {0xB8, ','},  {0xB9, '1'}, {0xBA, 'o'},  {0xBB, '>'},
};

// Base letters of Latin-1's 0xC0 to 0xFF, for the letters without a glyph of their own.
constexpr char kLatinBase[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPsaaaaaaaceeeeiiiidnooooo/ouuuuypy";

}  // namespace

// Gives the code at which the ROM draws a Windows-1252 character, or -1 when it has none. kAsIs
// passes every byte through, controls included, so it never answers -1 and no letter asks for a
// slot under it.
int RomCode(CharacterRom rom, std::uint8_t c) {
  if (rom == CharacterRom::kAsIs) return c;
  if (c < 0x20 || c == 0x7F) return -1;
  if (rom == CharacterRom::kA00) {
    if (c < 0x7F) return c == '\\' || c == '~' ? -1 : c;
    for (const Pair& p : kA00Extra)
      if (p.c == c) return p.to;
    return -1;
  }
  // The moved characters must come before the general rules. Those would refuse 0x83, 0x93 and
  // 0x94 with the rest of 0x80 to 0x9F, and 0xA0 and 0xB4 through kA02Other. So the acute accent
  // 0xB4 gives 0xAF, while the character 0xAF itself gives -1.
  for (const Pair& p : kA02Moved)
    if (p.c == c) return p.to;
  if (c < 0x7F) return c;
  if (c < 0xA0) return -1;
  return std::find(std::begin(kA02Other), std::end(kA02Other), c) != std::end(kA02Other) ? -1 : c;
}

// A user-defined code only names a slot, so its character is found from the dots now in CGRAM;
// codes 8 to 15 read the same slots as 0 to 7. Other codes are searched for through RomCode: 0x5C
// on the Japanese ROM comes back as the yen sign 0xA5, because RomCode refuses the backslash
// there.
std::uint8_t RomCharacter(CharacterRom rom, std::uint8_t code,
                          std::span<const std::uint8_t, 64> cgram) {
  if (code < 0x10) {
    const std::uint8_t shown = GlyphStandIn(cgram.subspan((code & 7u) * 8u).first<8>());
    // Zero means that the rows match no known letter or piece.
    return shown ? shown : kNoCharacter;
  }
  // Without a ROM table the code is the character. The search below counts in an int, since a byte
  // would wrap from 0xFF to 0 and never end, and passes over 0xA0, which shares code 0x20 with the
  // space.
  if (rom == CharacterRom::kAsIs) return code;
  // The inverse of RomCode: each code drawn by at most one character.
  for (int c = 0x20; c <= 0xFF; ++c)
    if (RomCode(rom, static_cast<std::uint8_t>(c)) == code && c != 0xA0)
      return static_cast<std::uint8_t>(c);
  // Reached for a code no character maps to, such as 0x7E on the Japanese ROM, where the tilde is
  // refused.
  return kNoCharacter;
}

std::span<const Glyph> AccentGlyphs() {
  return kGlyphs;
}

// The pointer leads into a constant table, so it stays valid for the whole run; null means the
// character has no drawing.
const Glyph* FindGlyph(std::uint8_t letter) {
  for (const Glyph& g : kGlyphs)
    if (g.letter == letter) return &g;
  return nullptr;
}

// Recognises a letter by its drawing, all eight rows having to agree. The upper three bits of each
// given row are dropped because they are not dots; the table's rows, built by B, have none. 0 can
// mean "no letter" since no glyph stands for character 0.
std::uint8_t LetterOfGlyph(std::span<const std::uint8_t, 8> rows) {
  for (const Glyph& g : kGlyphs)
    if (std::equal(g.rows.begin(), g.rows.end(), rows.begin(),
                   [](std::uint8_t a, std::uint8_t b) { return a == (b & 0x1F); }))
      return g.letter;
  return 0;
}

namespace {

// The plain form of a character beyond ASCII, '?' when it has none.
std::uint8_t PlainForm(std::uint8_t c) {
  // The glyph table is asked first, so 0xE9 gives 'e' at once. It also holds two ASCII characters:
  // the backslash becomes a blank and the tilde '-'.
  if (const Glyph* g = FindGlyph(c)) return g->base;
  // One base per code, 64 in all: the multiplication sign 0xD7 is index 23, 'x', and the division
  // sign 0xF7 is index 55, '/'.
  if (c >= 0xC0) return static_cast<std::uint8_t>(kLatinBase[c - 0xC0]);
  for (const Pair& p : kPlainForms)
    if (p.c == c) return p.to;
  // Ordinary ASCII ends here too, 'A' included, so callers ask only about a character they cannot
  // show as it is.
  return '?';
}

}  // namespace

// Meant for a character that RomCode refuses. The result always has a code in the same ROM, which
// lets Translate pass it to RomCode without a test. For example 0x98 has the plain form '~': the
// European ROM draws it, the Japanese one lacks it and gets '?'.
std::uint8_t StandIn(CharacterRom rom, std::uint8_t c) {
  if (c < 0x20 || c == 0x7F) return ' ';
  const std::uint8_t s = PlainForm(c);
  // A stand-in the ROM lacks in turn (the ROM's own '?' is always there).
  return RomCode(rom, s) >= 0 ? s : '?';
}

// ASCII returns before PlainForm is asked, which would turn a backslash into a blank and 'A' into
// '?'.
std::uint8_t AsciiStandIn(std::uint8_t c) {
  if (c < 0x20 || c == 0x7F) return ' ';
  if (c < 0x7F) return c;
  const std::uint8_t s = PlainForm(c);
  return s < 0x7F ? s : '?';
}

namespace {

// Pictures drawn for this program, rows from the top, bit 4 leftmost.
struct IconPicture {
  // The name must be in capitals, as IconPiece raises only the name it is given. The plain form
  // needs at least one character, since GlyphStandIn reads its first.
  IconName name;
  GlyphRows rows;
};
// The position is the code: entry i is piece kFirstIcon + i. Moving an entry gives its picture
// another code, so this order and the piece codes must change together.
constexpr IconPicture kIcons[] = {
    {{"BLOCK_FILLED", "#"}, {0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F}},
    {{"HEART_OPEN", "-"}, {0x00, 0x0A, 0x15, 0x11, 0x11, 0x0A, 0x04, 0x00}},
    {{"HEART_FILLED", "#"}, {0x00, 0x0A, 0x1F, 0x1F, 0x1F, 0x0E, 0x04, 0x00}},
    {{"ARROW_UP", "^"}, {0x04, 0x0E, 0x15, 0x04, 0x04, 0x04, 0x04, 0x00}},
    {{"ARROW_DOWN", "v"}, {0x04, 0x04, 0x04, 0x04, 0x15, 0x0E, 0x04, 0x00}},
    {{"ARROW_LEFT", "<"}, {0x00, 0x04, 0x08, 0x1F, 0x08, 0x04, 0x00, 0x00}},
    {{"ARROW_RIGHT", ">"}, {0x00, 0x04, 0x02, 0x1F, 0x02, 0x04, 0x00, 0x00}},
    {{"CHECKBOX_OFF", "N"}, {0x00, 0x1F, 0x11, 0x11, 0x11, 0x1F, 0x00, 0x00}},
    {{"CHECKBOX_ON", "Y"}, {0x00, 0x1F, 0x1B, 0x15, 0x1B, 0x1F, 0x00, 0x00}},
    {{"CHECKBOX_GRAY", "o"}, {0x00, 0x1F, 0x15, 0x1B, 0x15, 0x1F, 0x00, 0x00}},
    {{"SELECTOR_AT_LEFT", ">"}, {0x10, 0x18, 0x1C, 0x1E, 0x1C, 0x18, 0x10, 0x00}},
    {{"SELECTOR_AT_RIGHT", "<"}, {0x01, 0x03, 0x07, 0x0F, 0x07, 0x03, 0x01, 0x00}},
    {{"ELLIPSIS", "_"}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x15, 0x00}},
    {{"STOP", "[]"}, {0x00, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x00, 0x00}},
    {{"PAUSE", "||"}, {0x00, 0x1B, 0x1B, 0x1B, 0x1B, 0x1B, 0x00, 0x00}},
    {{"PLAY", ">"}, {0x08, 0x0C, 0x0E, 0x0F, 0x0E, 0x0C, 0x08, 0x00}},
    {{"PLAYR", "<"}, {0x02, 0x06, 0x0E, 0x1E, 0x0E, 0x06, 0x02, 0x00}},
    {{"FF", ">>"}, {0x00, 0x14, 0x1A, 0x19, 0x1A, 0x14, 0x00, 0x00}},
    {{"FR", "<<"}, {0x00, 0x05, 0x0B, 0x13, 0x0B, 0x05, 0x00, 0x00}},
    {{"NEXT", ">|"}, {0x00, 0x11, 0x19, 0x1D, 0x19, 0x11, 0x00, 0x00}},
    {{"PREV", "|<"}, {0x00, 0x11, 0x13, 0x17, 0x13, 0x11, 0x00, 0x00}},
    {{"REC", "()"}, {0x00, 0x0E, 0x1F, 0x1F, 0x1F, 0x0E, 0x00, 0x00}},
};
// PieceRows and GlyphStandIn index kIcons by piece - kFirstIcon without a further check; this ties
// the table's length to the range of codes.
static_assert(std::size(kIcons) == kLastIcon - kFirstIcon + 1);

// IconNames hands out a span, which needs the names side by side, while in kIcons the rows lie
// between them. The copy is made at compile time and keeps the order of the codes.
constexpr std::array<IconName, std::size(kIcons)> kIconNames = [] {
  std::array<IconName, std::size(kIcons)> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = kIcons[i].name;
  return names;
}();

}  // namespace

std::span<const IconName> IconNames() {
  return kIconNames;
}

// The whole name must match, in any case: "heart_open" is entry 1 and gives kFirstIcon + 1, while
// "heart" gives kNoPiece. The cast to unsigned char is needed because toupper is undefined for a
// negative char.
std::uint8_t IconPiece(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kIcons); ++i) {
    const std::string_view icon = kIcons[i].name.name;
    if (std::equal(name.begin(), name.end(), icon.begin(), icon.end(),
                   [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; }))
      return static_cast<std::uint8_t>(kFirstIcon + i);
  }
  return kNoPiece;
}

// Draws a piece from its code alone. Translate caches the results, and GlyphStandIn compares
// against them to recognise a picture.
GlyphRows PieceRows(std::uint8_t piece) {
  GlyphRows rows{};
  // The code itself is the number of columns, so kBarColumns1 to kBarColumns5 must stay 1 to 5.
  // Code 3 shifts 0x1F left by 2 to 0x7C, and the mask leaves 0x1C, three columns from the left.
  if (piece >= kBarColumns1 && piece <= kBarColumns5) {
    // Columns lit from the left; the bottom row stays dark, as the cursor's line, so a bar
    // reads like the module's own block characters.
    const auto lit = static_cast<std::uint8_t>((0x1F << (5 - piece)) & 0x1F);
    std::fill(rows.begin(), rows.end() - 1, lit);
    return rows;
  }
  // The count starts at one: kBarRows1 lights row 7 alone, kBarRows1 + 2 lights rows 5 to 7, and
  // kBarRows7 leaves only row 0 dark.
  if (piece >= kBarRows1 && piece <= kBarRows7) {
    // Rows lit from the bottom: a vertical bar grows up to the full block.
    std::fill(rows.end() - (piece - kBarRows1 + 1), rows.end(), 0x1F);
    return rows;
  }
  if (piece >= kFirstIcon && piece <= kLastIcon) return kIcons[piece - kFirstIcon].rows;
  // Big digits' cells use every row, so the cells of one digit join up and down.
  switch (piece) {
    case kDigitFull:
      rows.fill(0x1F);
      break;
    case kDigitUpper:
      std::fill(rows.begin(), rows.begin() + 4, 0x1F);
      break;
    // The same dots as the vertical bar of four rows, so when both are on the screen they share
    // one slot; kDigitBottom likewise equals the bar of two rows.
    case kDigitLower:
      std::fill(rows.begin() + 4, rows.end(), 0x1F);
      break;
    case kDigitTop:
      rows[0] = rows[1] = 0x1F;
      break;
    case kDigitBottom:
      rows[6] = rows[7] = 0x1F;
      break;
    case kDigitTopBottom:
      rows[0] = rows[1] = rows[6] = rows[7] = 0x1F;
      break;
    case kDigitDot:
      rows[3] = rows[4] = 0x0E;
      break;
    case kDigitDotLow:
      rows[6] = rows[7] = 0x0E;
      break;
    // A code with no picture leaves every row dark.
    default:
      break;
  }
  return rows;
}

// Finds one character for a user-defined picture by its dots: first as a letter, then as a piece,
// and 0 when it is neither. The upper three bits of the rows given are ignored.
std::uint8_t GlyphStandIn(std::span<const std::uint8_t, 8> rows) {
  if (const std::uint8_t letter = LetterOfGlyph(rows)) return letter;
  // Index: the piece code, up to the vertical bars.
  static constexpr std::string_view kStandIns =
      " ||||##"
      "\xAF"
      "_-_=o."
      "_______";
  // Several pieces can share a picture, and the lowest code then decides. An icon with a longer
  // plain form gives only its first character, as it fills one cell: STOP, "[]", gives '['.
  for (std::uint8_t piece = kBarColumns1; piece <= kLastPiece; ++piece) {
    const GlyphRows picture = PieceRows(piece);
    if (std::equal(picture.begin(), picture.end(), rows.begin(),
                   [](std::uint8_t a, std::uint8_t b) { return a == (b & 0x1F); }))
      return static_cast<std::uint8_t>(
          piece < kFirstIcon ? kStandIns[piece] : kIcons[piece - kFirstIcon].name.plain[0]);
  }
  return 0;
}

// Decides which pictures hold the slots for this frame. Each entry of `needs` must be a different
// picture, because a newcomer listed twice would take two slots; Translate merges equal ones
// beforehand. A picture that already has a slot keeps it, so it need not be loaded again.
void GlyphSlots::Assign(std::span<const GlyphNeed> needs) {
  ++frame_;
  // The winners: most cells first, reading order on ties (a stable sort keeps it).
  order_.resize(needs.size());
  // The sort moves indices, not needs, so the original order remains at hand: cell counts 1, 3, 3
  // give the order 1, 2, 0.
  for (std::size_t i = 0; i < needs.size(); ++i) order_[i] = i;
  std::stable_sort(order_.begin(), order_.end(),
                   [&](std::size_t a, std::size_t b) { return needs[a].cells > needs[b].cells; });
  // Pictures beyond the eighth get no slot, and SlotOf then answers -1 for them unless an older
  // frame's slot still holds them.
  if (order_.size() > static_cast<std::size_t>(kCount)) order_.resize(kCount);

  std::array<bool, kCount> wanted{};
  std::size_t waiting = 0;  // winners without a slot, moved to the front of order_
  // Slots to keep must all be marked before any newcomer is placed, or a newcomer could evict a
  // picture this frame still shows.
  for (std::size_t i = 0; i < order_.size(); ++i) {
    if (const int s = SlotOf(needs[order_[i]].rows); s >= 0) {
      wanted[static_cast<std::size_t>(s)] = true;
      slots_[static_cast<std::size_t>(s)].lastSeen = frame_;
    } else {
      // Compacting in place is possible because `waiting` never runs ahead of i, so no index is
      // overwritten before it is read.
      order_[waiting++] = order_[i];
    }
  }
  // Reading order among the newcomers, so a screen loads its slots the same way each time.
  std::sort(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(waiting));
  for (std::size_t i = 0; i < waiting; ++i) {
    // A slot never used, else the one whose picture was seen longest ago; there is always
    // one, since the winners number eight at most.
    int pick = -1;
    std::uint64_t best = 0;
    for (int s = 0; s < kCount; ++s) {
      const Slot& slot = slots_[static_cast<std::size_t>(s)];
      if (wanted[static_cast<std::size_t>(s)]) continue;
      // A smaller value means longer unseen. The + 1 keeps 0 for slots never used, so they go
      // first: pictures last seen in frames 7 and 4 give 8 and 5, and the second is replaced. On a
      // tie the lower slot goes.
      const std::uint64_t age = slot.used ? slot.lastSeen + 1 : 0;
      if (pick < 0 || age < best) {
        pick = s;
        best = age;
      }
    }
    // The picture that was here is gone from now on, and SlotOf finds the new one in its place.
    slots_[static_cast<std::size_t>(pick)] = {needs[order_[i]].rows, true, true, frame_};
    wanted[static_cast<std::size_t>(pick)] = true;
  }
}

// Compares whole rows without a mask, so the caller must pass rows with no bits above the five
// dots, as the glyph table and PieceRows produce.
int GlyphSlots::SlotOf(const GlyphRows& rows) const {
  for (int s = 0; s < kCount; ++s) {
    const Slot& slot = slots_[static_cast<std::size_t>(s)];
    // The `used` test keeps an empty slot from answering for a picture that happens to equal its
    // unset rows.
    if (slot.used && slot.rows == rows) return s;
  }
  return -1;
}

// After this no picture counts as loaded, so the next Assign treats every winner as a newcomer and
// fills the slots from 0 upwards.
void GlyphSlots::Forget() {
  for (Slot& s : slots_) s = {};
}

// Gives the picture a cell would like a slot for. Null has two meanings, that the ROM draws the
// character itself or that no picture exists for it; Translate tells them apart with RomCode. The
// pieces' rows come from pieceRows_, which must be filled before the call.
const GlyphRows* RomTranslator::CellNeed(CharacterRom rom, std::uint8_t c, std::uint8_t piece) {
  // A piece wins over the text beneath it, even where the ROM could draw that text. Codes above
  // kLastPiece have no picture and fall through to the character.
  if (piece != kNoPiece && piece <= kLastPiece) return &pieceRows_[piece];
  if (RomCode(rom, c) >= 0) return nullptr;
  const Glyph* g = FindGlyph(c);
  return g ? &g->rows : nullptr;
}

// Works in two passes, because the slots can be shared out only once the whole screen's needs are
// known. The first counts cells for each picture; the second writes codes_, what the module is to
// receive, and shown_, what a reader sees there in Windows-1252. Both keep the length of the input
// line, one entry per cell.
void RomTranslator::Translate(CharacterRom rom, std::span<const std::string> lines,
                              std::span<const std::string> pieces) {
  // Fills the cache on the first call only: once built, the top row of kBarColumns5 is 0x1F, so a
  // zero there means that it is still empty.
  if (pieceRows_[kBarColumns5][0] == 0)
    for (std::uint8_t p = kBarColumns1; p <= kLastPiece; ++p) pieceRows_[p] = PieceRows(p);
  // `pieces` may have fewer or shorter lines than the text; a cell it does not reach counts as
  // text alone.
  auto pieceAt = [&](std::size_t line, std::size_t j) -> std::uint8_t {
    if (line >= pieces.size() || j >= pieces[line].size()) return kNoPiece;
    return static_cast<std::uint8_t>(pieces[line][j]);
  };

  needs_.clear();
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (std::size_t j = 0; j < lines[i].size(); ++j) {
      const GlyphRows* rows = CellNeed(rom, static_cast<std::uint8_t>(lines[i][j]), pieceAt(i, j));
      if (!rows) continue;
      // Equal dots count as one need, whichever letter or piece asked for them. New ones are
      // appended, so needs_ stays in reading order, which Assign relies on for ties.
      auto it = std::find_if(needs_.begin(), needs_.end(),
                             [&](const GlyphNeed& n) { return n.rows == *rows; });
      if (it == needs_.end())
        needs_.push_back({*rows, 1});
      else
        ++it->cells;
    }
  // Must come between the passes: the second one asks SlotOf where each picture ended up.
  slots_.Assign(needs_);

  // Lines beyond codes_ were counted as needs above but get no output here.
  for (std::size_t i = 0; i < lines.size() && i < codes_.size(); ++i) {
    std::string& codes = codes_[i];
    std::string& shown = shown_[i];
    codes.assign(lines[i]);
    shown.assign(lines[i]);
    for (std::size_t j = 0; j < codes.size(); ++j) {
      const auto c = static_cast<std::uint8_t>(codes[j]);
      const std::uint8_t piece = pieceAt(i, j);
      // codes[j - 1] is already translated, since cells go from left to right, and a value below 8
      // there is a slot. So a tail turns blank only when the piece before it is drawn as a
      // picture. If that piece found no slot, both cells keep their text, and a form such as ">>"
      // stays whole.
      if (piece == kDigitBlank ||
          (piece == kIconTail && j > 0 && static_cast<std::uint8_t>(codes[j - 1]) < 8 &&
           pieceAt(i, j - 1) != kNoPiece)) {
        codes[j] = static_cast<char>(RomCode(rom, ' '));
        shown[j] = ' ';
        continue;
      }
      const GlyphRows* rows = CellNeed(rom, c, piece);
      if (const int slot = rows ? slots_.SlotOf(*rows) : -1; slot >= 0) {
        // Slot 0 puts a zero byte in the string, so codes_ must be read by length and never as a C
        // string.
        codes[j] = static_cast<char>(slot);
        // Only a piece changes the shown text. A letter drawn from a slot looks like itself: 0xE9
        // in slot 2 sends code 2 and still shows as 0xE9.
        if (const std::uint8_t standIn = piece != kNoPiece ? GlyphStandIn(*rows) : 0)
          shown[j] = static_cast<char>(standIn);
      } else if (const int code = RomCode(rom, c); code >= 0) {
        codes[j] = static_cast<char>(code);  // a piece without a slot: its text form
      } else {
        const std::uint8_t s = StandIn(rom, c);
        shown[j] = static_cast<char>(s);
        codes[j] = static_cast<char>(RomCode(rom, s));
      }
    }
  }
}

}  // namespace pixelune
