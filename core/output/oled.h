#pragma once
// A small monochrome OLED on I2C (SSD1306 or SH1106, 128 pixels wide, 64 or 32 high) used as a
// character display: the controllers' command and control bytes, their geometry, and how the
// text cells land in display memory. The driver encodes with it and the virtual module
// decodes with it, so both ends always agree.
//
// Display memory is in pages of 8 pixel rows; one data byte is one column of a page, bit 0 at
// the top. Text is drawn with the HD44780 module's 5x8 font (its A00 ROM, and the glyph table
// for the letters that ROM lacks) in 6-pixel cells: the OLED shows what the module shows.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pixelune {

enum class OledController : std::int16_t { kSsd1306 = 0, kSh1106 = 1 };

namespace oled {

// The first byte of every transfer: what the following bytes are.
inline constexpr std::uint8_t kControlCommands = 0x00;
inline constexpr std::uint8_t kControlData = 0x40;
// Set in a control byte: one byte follows, then another control byte.
inline constexpr std::uint8_t kControlContinuation = 0x80;

inline constexpr std::uint8_t kSetContrast = 0x81;  // + the level, 0 to 255
inline constexpr std::uint8_t kDisplayOff = 0xAE;
inline constexpr std::uint8_t kDisplayOn = 0xAF;
inline constexpr std::uint8_t kFollowRam = 0xA4;
inline constexpr std::uint8_t kNormalColours = 0xA6;
inline constexpr std::uint8_t kInverseColours = 0xA7;
inline constexpr std::uint8_t kSegmentsUp = 0xA0;     // column 0 on SEG0
inline constexpr std::uint8_t kSegmentsDown = 0xA1;   // column 0 on the last segment
inline constexpr std::uint8_t kComUp = 0xC0;          // COM0 first
inline constexpr std::uint8_t kComDown = 0xC8;        // the last COM first
inline constexpr std::uint8_t kMultiplex = 0xA8;      // + rows - 1
inline constexpr std::uint8_t kDisplayOffset = 0xD3;  // + rows
inline constexpr std::uint8_t kStartLine = 0x40;      // | row, 0 to 63
inline constexpr std::uint8_t kClockDivide = 0xD5;    // + divider and frequency
inline constexpr std::uint8_t kPrecharge = 0xD9;      // + phases
inline constexpr std::uint8_t kComPins = 0xDA;        // + layout
inline constexpr std::uint8_t kVcomDeselect = 0xDB;   // + level
inline constexpr std::uint8_t kNop = 0xE3;

// Page addressing, both controllers: page, then the column's low and high nibbles.
inline constexpr std::uint8_t kPageStart = 0xB0;   // | page, 0 to 7
inline constexpr std::uint8_t kColumnLow = 0x00;   // | column & 0x0F
inline constexpr std::uint8_t kColumnHigh = 0x10;  // | column >> 4

// SSD1306 alone.
inline constexpr std::uint8_t kChargePump = 0x8D;  // + kChargePumpOn or kChargePumpOff
inline constexpr std::uint8_t kChargePumpOn = 0x14;
inline constexpr std::uint8_t kChargePumpOff = 0x10;
inline constexpr std::uint8_t kAddressingMode = 0x20;  // + one of the three below
inline constexpr std::uint8_t kHorizontal = 0x00;      // column by column, then the next page
inline constexpr std::uint8_t kVertical = 0x01;        // page by page, then the next column
inline constexpr std::uint8_t kPageMode = 0x02;        // along one page, wrapping to its start
inline constexpr std::uint8_t kColumnAddress = 0x21;   // + first and last column
inline constexpr std::uint8_t kPageAddress = 0x22;     // + first and last page

// SH1106 alone.
inline constexpr std::uint8_t kDcDc = 0xAD;  // + kDcDcOn or kDcDcOff
inline constexpr std::uint8_t kDcDcOn = 0x8B;
inline constexpr std::uint8_t kDcDcOff = 0x8A;
inline constexpr std::uint8_t kPumpVoltage = 0x30;  // | 0 to 3: 6.4, 7.4, 8.0 or 9.0 V

// How many argument bytes follow a command byte, on this controller.
int ArgumentCount(OledController controller, std::uint8_t command);

}  // namespace oled

inline constexpr int kOledWidth = 128;
inline constexpr int kOledPages = 8;  // of the taller panel
// The SH1106's memory is 132 columns wide; a 128-pixel panel shows columns 2 to 129, in
// both segment directions.
inline constexpr int kSh1106Columns = 132;
inline constexpr int kSh1106FirstShown = 2;
inline constexpr int kSsd1306Columns = 128;
inline constexpr int kOledCellWidth = 6;  // 5 columns of glyph and one blank

inline int OledMemoryColumns(OledController c) {
  return c == OledController::kSh1106 ? kSh1106Columns : kSsd1306Columns;
}
inline int OledFirstShown(OledController c) {
  return c == OledController::kSh1106 ? kSh1106FirstShown : 0;
}
// 32 for a height of 32, else 64.
inline int OledHeight(int height) {
  return height == 32 ? 32 : 64;
}

// What the panel shows, page after page of 128 columns; 1024 bytes even for a 32-pixel panel,
// whose lower half stays blank.
using OledPixels = std::array<std::uint8_t, kOledPages * kOledWidth>;

// Where the text goes on a panel. Each glyph row is `scale` pixel rows high: on 64 rows, four
// lines twice the font's height and one or two lines four times; on 32 rows, four lines at the
// font's height and one or two lines twice. The cells are 6 pixels wide whatever the scale
// (20 of them make 120 pixels): the text is centred, 4 blank columns each side for 20
// columns, 16 for 16 columns.
struct OledLayout {
  int lines = 0;
  int columns = 0;
  int scale = 1;  // 1, 2 or 4
  int left = 0;   // first pixel column of the first cell
  int PagesPerLine() const { return scale; }
};
OledLayout OledLayoutFor(int height, int lines, int columns);

// The 5x8 rows (bit 4 leftmost, row 7 the cursor row) drawn for a Windows-1252 character:
// the module's own glyph where its ROM has one, the glyph table's for the other letters, and
// the module's stand-in for the rest.
std::array<std::uint8_t, 8> OledGlyphRows(std::uint8_t c);
// The character whose glyph the panel draws for `c`: itself, or its stand-in.
std::uint8_t OledShown(std::uint8_t c);

// The panel's pixels showing these lines, as the layout places them.
OledPixels OledRender(const OledLayout& layout, std::span<const std::string_view> lines);

// The controller side: transfers in (each starting with its control byte), display memory as
// the controller holds it, and the settings a screen depends on.
class OledModule {
 public:
  explicit OledModule(OledController controller, int height = 64);
  void Feed(std::span<const std::uint8_t> transfer);

  // The panel as it shows, with the segment and COM directions applied; `turned`: as seen on
  // a panel mounted upside down.
  OledPixels Shown(bool turned = false) const;
  bool On() const { return on_; }
  int Contrast() const { return contrast_; }
  bool Rotated() const { return !segmentsDown_ && !comDown_; }
  OledController Controller() const { return controller_; }
  int Height() const { return height_; }
  // The lines of text the panel shows, read back through the font (a cell no glyph draws
  // reads '?'); meant for tests and the virtual module's replay.
  std::vector<std::string> Text(const OledLayout& layout, bool turned = false) const;

 private:
  void Command(std::uint8_t command, std::span<const std::uint8_t> args);
  void Data(std::uint8_t byte);

  OledController controller_;
  int height_;
  std::array<std::uint8_t, kOledPages * kSh1106Columns> ram_{};
  bool on_ = false;
  int contrast_ = 0x7F;
  bool segmentsDown_ = false;
  bool comDown_ = false;
  int mode_ = oled::kPageMode;
  int page_ = 0, column_ = 0;
  int firstColumn_ = 0, lastColumn_ = kSsd1306Columns - 1;
  int firstPage_ = 0, lastPage_ = kOledPages - 1;
  // A command whose arguments have not all come.
  std::array<std::uint8_t, 8> pending_{};
  int pendingCount_ = 0, pendingWanted_ = 0;
};

}  // namespace pixelune
