// The real lcdproc client's big clock (K) and load bars (L) on the virtual I2C HD44780 with the
// A00 ROM, through pixelune-headless: read back, the cells and the user-defined characters are
// LCDd's drawing (digits three cells wide from the top line, the colon one cell, bars eight
// pixels a cell growing up), in our pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/cp1252.h"
#include "helpers/free_port.h"
#include "helpers/temp_dir.h"
#include "output/big_digits.h"
#include "output/hd44780_charset.h"
#include "platform/headless_process.h"
#include "platform/vlcd_process.h"

namespace pixelune {
namespace {

using namespace testkit;
namespace fs = std::filesystem;

// A screen the module printed and the pictures its eight slots held then.
struct Seen {
  std::vector<std::string> rows;
  std::set<GlyphRows> slots;
};

std::vector<Seen> SeenScreens(const std::string& out) {
  std::vector<Seen> seen;
  std::size_t from = 0;
  for (std::size_t end; (end = out.find("\n\n", from)) != std::string::npos; from = end + 2) {
    const std::string block = out.substr(from, end - from);
    const std::size_t cut = block.rfind('\n');
    if (cut == std::string::npos) continue;
    Seen s;
    for (std::size_t at = 0; at < cut;) {
      const std::size_t eol = block.find('\n', at);
      // The module prints in UTF-8; the cells are Windows-1252.
      s.rows.push_back(Utf8ToCp1252(block.substr(at, std::min(eol, cut) - at)));
      at = std::min(eol, cut) + 1;
    }
    // " n=" and sixteen hex digits for each slot in use, up to the cells' own part.
    std::string status = block.substr(cut + 1);
    status = status.substr(0, status.find("cellules"));
    for (std::size_t at = status.find("CGRAM"); at != std::string::npos;) {
      at = status.find('=', at);
      if (at == std::string::npos || at + 17 > status.size()) break;
      GlyphRows rows{};
      for (std::size_t r = 0; r < 8; ++r)
        rows[r] =
            static_cast<std::uint8_t>(std::stoi(status.substr(at + 1 + 2 * r, 2), nullptr, 16));
      s.slots.insert(rows);
      at += 17;
    }
    seen.push_back(s);
  }
  return seen;
}

// The character a piece cell shows on the module's glass when its picture is in a slot.
char OnGlass(char plain, std::uint8_t piece) {
  if (piece == kDigitBlank) return ' ';
  if (piece == kNoPiece || piece > kLastPiece) return plain;
  return static_cast<char>(GlyphStandIn(PieceRows(piece)));
}

// The big digits along the top of a screen, read back: "12:34:56", or nullopt when a cell
// is none of a digit's, or a piece there is not in a slot.
std::optional<std::string> ReadBigDigits(const Seen& s, int lines) {
  std::string read;
  const std::size_t width = s.rows.empty() ? 0 : s.rows[0].size();
  for (std::size_t x = 0; x < width;) {
    bool found = false;
    for (const char c : std::string("0123456789:")) {
      const BigDigit d = BigDigitOf(c, lines);
      const auto w = static_cast<std::size_t>(d.width);
      bool match = x + w <= width;
      for (std::size_t r = 0; match && r < static_cast<std::size_t>(lines); ++r)
        for (std::size_t j = 0; match && j < w; ++j) {
          const auto piece = static_cast<std::uint8_t>(d.pieces[r][j]);
          match = s.rows[r][x + j] == OnGlass(d.text[r][j], piece) &&
                  (piece == kNoPiece || piece > kLastPiece || s.slots.count(PieceRows(piece)) > 0);
        }
      if (match) {
        read += c;
        x += w;
        found = true;
        break;
      }
    }
    if (!found) {
      // Blank columns around the clock are not part of it.
      bool blank = true;
      for (int r = 0; r < lines; ++r)
        blank = blank && s.rows[static_cast<std::size_t>(r)][x] == ' ';
      if (!blank) return std::nullopt;
      ++x;
    }
  }
  return read;
}

std::string LocalHhMm(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char out[8];
  std::strftime(out, sizeof out, "%H:%M", &tm);
  return out;
}

// pixelune-headless on the virtual module, serving LCDproc clients, with no lines of its own.
struct ModuleServed {
  ModuleServed(const TempDir& tmp, int columns, int lines)
      : vlcd(tmp.path, {"--type", "hd44780-i2c", "--cols", std::to_string(columns), "--lines",
                        std::to_string(lines), "--rom", "a00", "--address", "39"}),
        port(FreePort()) {
    linked = vlcd.Linked();
    tmp.Write("param.ini", "[parametres]\r\nTypeLCD=4\r\nCOM=1\r\nC=" + std::to_string(columns) +
                               "\r\nL=" + std::to_string(lines) +
                               "\r\ncontrast=10\r\nbacklight=10\r\nrefresh=10\r\nscrolling=10\r\n"
                               "rep_winamp=\r\nrep_seti=\r\n \r\n#\r\n \r\ni2c_bus=" +
                               vlcd.Link().string() +
                               "\r\ni2c_adresse=39\r\ni2c_cablage=0\r\ni2c_retro_inverse=0\r\n"
                               "jeu_caracteres=1\r\nlcdproc_serveur=1\r\nlcdproc_port=" +
                               std::to_string(port) + "\r\n");
    tmp.Write("lines.txt", Profile({"", "1", "", "1", "", "1", "", "1"}));
    if (!linked) return;
    run.emplace(tmp.path, std::vector<std::string>{});
    // The client gives up at once on a port nobody listens to yet.
    ready = WaitFor(
        [&] {
          const int fd = ConnectLoopback(port);
          if (fd >= 0) ::close(fd);
          return fd >= 0;
        },
        10000);
  }
  LinkedVlcd vlcd;
  int port;
  bool linked = false, ready = false;
  std::optional<Headless> run;
};

// The client with only this one of its screens on.
PeerProgram Client(const TempDir& tmp, int port, const std::string& screen) {
  std::string conf = "[lcdproc]\n";
  for (const char* s :
       {"CPU", "Memory", "Load", "TimeDate", "BigClock", "Uptime", "ProcSize", "About"})
    conf += std::string("[") + s + "]\nActive=" + (screen == s ? "true" : "false") + "\n";
  tmp.Write("lcdproc.conf", conf);
  return PeerProgram(
      "/usr/bin/lcdproc",
      {"-f", "-c", (tmp / "lcdproc.conf").string(), "-s", "127.0.0.1", "-p", std::to_string(port)},
      tmp / "lcdproc.out", tmp / "lcdproc.err");
}

struct Geometry {
  int columns, lines;
};
constexpr Geometry kGeometries[] = {{20, 4}, {16, 2}};

TEST(LcdprocGlyphs, TheBigClockReadsTheTimeFromTheSlots) {
  if (!fs::exists("/usr/bin/lcdproc")) GTEST_SKIP() << "lcdproc absent";
  for (const Geometry& g : kGeometries) {
    SCOPED_TRACE(std::to_string(g.columns) + "x" + std::to_string(g.lines));
    TempDir tmp;
    ModuleServed s(tmp, g.columns, g.lines);
    ASSERT_TRUE(s.ready) << s.vlcd.Err();
    PeerProgram client = Client(tmp, s.port, "BigClock");
    ASSERT_TRUE(client.Running());
    std::string read, shown;
    std::time_t before = std::time(nullptr);
    const bool ok = WaitFor(
        [&] {
          const auto screens = SeenScreens(s.vlcd.Out());
          for (auto it = screens.rbegin(); it != screens.rend(); ++it) {
            if (it->slots.empty()) continue;
            if (auto r = ReadBigDigits(*it, g.lines); r && r->size() >= 5) {
              read = *r;
              return true;
            }
          }
          if (!screens.empty()) {
            shown.clear();
            for (const auto& row : screens.back().rows) shown += "|" + row + "|\n";
          }
          return false;
        },
        30000);
    const std::time_t after = std::time(nullptr);
    ASSERT_TRUE(ok) << "last screen:\n" << shown << s.run->Err() << client.Err() << client.Out();
    // Hours and minutes of the moment it was drawn; a minute may turn meanwhile.
    const std::string hhmm = read.substr(0, 5);
    EXPECT_TRUE(hhmm == LocalHhMm(before) || hhmm == LocalHhMm(after)) << read;
    if (g.columns >= 20) {
      EXPECT_EQ(read.size(), 8u) << read;  // seconds too
    }
    client.Signal(SIGTERM);
    client.Wait(3000);
  }
}

TEST(LcdprocGlyphs, TheLoadBarsGrowUpEightPixelsACell) {
  if (!fs::exists("/usr/bin/lcdproc")) GTEST_SKIP() << "lcdproc absent";
  // The pictures a bar cell may show: the full block and one to seven rows from the bottom.
  std::set<char> barGlass;
  std::set<GlyphRows> barPictures = {PieceRows(kDigitFull)};
  barGlass.insert(static_cast<char>(GlyphStandIn(PieceRows(kDigitFull))));
  for (int n = kBarRows1; n <= kBarRows7; ++n) {
    barPictures.insert(PieceRows(static_cast<std::uint8_t>(n)));
    barGlass.insert(static_cast<char>(GlyphStandIn(PieceRows(static_cast<std::uint8_t>(n)))));
  }
  for (const Geometry& g : kGeometries) {
    SCOPED_TRACE(std::to_string(g.columns) + "x" + std::to_string(g.lines));
    TempDir tmp;
    ModuleServed s(tmp, g.columns, g.lines);
    ASSERT_TRUE(s.ready) << s.vlcd.Err();
    PeerProgram client = Client(tmp, s.port, "Load");
    ASSERT_TRUE(client.Running());
    // The load screen with at least one bar cell in a slot (the load is above 0 while the
    // suite runs, and the bars keep their history).
    std::string why;
    const bool ok = WaitFor(
        [&] {
          for (const Seen& seen : SeenScreens(s.vlcd.Out())) {
            // On four lines under its title; on two the load figure shares the top line.
            const bool titled = g.lines >= 4;
            if (seen.rows.size() != static_cast<std::size_t>(g.lines) ||
                !std::regex_search(seen.rows[0], titled ? std::regex("^## LOAD")
                                                        : std::regex(R"(^\S* ?\d+\.\d\d )")))
              continue;
            bool anyBar = false, good = true;
            // Under the title, column by column from the bottom: bar cells, then blanks or the
            // scale's digits at the right.
            for (std::size_t x = 0; x + 1 < seen.rows[0].size() && good; ++x) {
              bool above = false;
              for (std::size_t r = seen.rows.size(); r-- > (titled ? 1u : 0u);) {
                const char c = seen.rows[r][x];
                const bool bar = barGlass.count(c) > 0;
                if (bar && above) good = false, why = "a bar cell above a gap";
                if (!bar) above = true;
                anyBar = anyBar || bar;
              }
            }
            if (!good || !anyBar) continue;
            // Every bar cell drawn from a slot holding one of the bars' pictures.
            if (std::none_of(seen.slots.begin(), seen.slots.end(),
                             [&](const GlyphRows& r) { return barPictures.count(r) > 0; }))
              continue;
            return true;
          }
          return false;
        },
        30000);
    EXPECT_TRUE(ok) << why << "\n"
                    << s.vlcd.Out().substr(s.vlcd.Out().size() > 2000 ? s.vlcd.Out().size() - 2000
                                                                      : 0);
    client.Signal(SIGTERM);
    client.Wait(3000);
  }
}

}  // namespace
}  // namespace pixelune
