#include "output/lcdd_display.h"

#include <algorithm>

#include "common/controllers.h"
#include "common/cp1252.h"
#include "common/tcp_port.h"
#include "common/text_lines.h"
#include "output/big_digits.h"
#include "output/driver_inputs.h"
#include "output/hd44780_charset.h"

namespace pixelune {
namespace wire = lcdproc_wire;

namespace {

constexpr char kScreen[] = "pixelune";
constexpr char kWidgets[4][3] = {"l1", "l2", "l3", "l4"};
// Why a write found the connection gone when the system gave no reason of its own.
constexpr char kConnectionClosed[] =
    "connexion ferm\xE9"
    "e";

// A line made exactly as wide as LCDd's display, so that a shorter one leaves nothing behind.
// A driver may drop bytes beyond ASCII (curses in a UTF-8 locale), shortening the line on
// screen: with plain ASCII chosen each character goes out as one it draws.
std::string Fit(const std::string& text, int width, bool ascii) {
  std::string out = text.substr(0, static_cast<std::size_t>(width));
  out.resize(static_cast<std::size_t>(width), ' ');
  if (ascii)
    for (char& c : out) c = static_cast<char>(AsciiStandIn(static_cast<std::uint8_t>(c)));
  return out;
}

std::uint8_t PieceAt(std::span<const std::string> pieces, std::size_t line, std::size_t x) {
  return line < pieces.size() && x < pieces[line].size()
             ? static_cast<std::uint8_t>(pieces[line][x])
             : static_cast<std::uint8_t>(kNoPiece);
}

bool IsBar(std::uint8_t piece) {
  return piece >= kBarColumns1 && piece <= kBarColumns5;
}

bool IsBarTop(std::uint8_t piece) {
  return piece >= kBarRows1 && piece <= kBarRows7;
}

// A big digit's cells other than its full ones: a full cell beside one of them is a digit's.
bool IsDigitShape(std::uint8_t piece) {
  return (piece > kDigitFull && piece <= kDigitDotLow) || piece == kDigitBlank;
}

// True when a cell of the column run from `top` to `bottom` at x, or a cell just above or
// below it, touches a big digit's shape.
bool NearDigit(std::span<const std::string> pieces, std::size_t x, std::size_t top,
               std::size_t bottom) {
  const std::size_t from = top > 0 ? top - 1 : 0;
  for (std::size_t r = from; r <= bottom + 1 && r < pieces.size(); ++r) {
    if (IsDigitShape(PieceAt(pieces, r, x))) return true;
    if (x > 0 && IsDigitShape(PieceAt(pieces, r, x - 1))) return true;
    if (IsDigitShape(PieceAt(pieces, r, x + 1))) return true;
  }
  return false;
}

// The digit (10 for ':') whose big form stands at column x from the top line, -1 for none.
int DigitAt(std::span<const std::string> pieces, std::size_t rows, std::size_t x, int& width) {
  for (int digit = 0; digit <= 10; ++digit) {
    const BigDigit d =
        BigDigitOf(digit == 10 ? ':' : static_cast<char>('0' + digit), static_cast<int>(rows));
    bool same = d.width > 0;
    for (std::size_t r = 0; same && r < (rows >= 4 ? 4u : 2u); ++r)
      for (std::size_t i = 0; same && i < d.pieces[r].size(); ++i)
        same = PieceAt(pieces, r, x + i) == static_cast<std::uint8_t>(d.pieces[r][i]);
    if (same) {
      width = d.width;
      return digit;
    }
  }
  return -1;
}

void Blank(std::span<std::string> lines, std::size_t line, std::size_t x, std::size_t n) {
  if (line >= lines.size() || x >= lines[line].size()) return;
  lines[line].replace(x, std::min(n, lines[line].size() - x), std::min(n, lines[line].size() - x),
                      ' ');
}

}  // namespace

std::vector<LcddPicture> TakePictures(std::span<std::string> lines,
                                      std::span<const std::string> pieces, int cellWidth,
                                      int cellHeight, bool digits) {
  std::vector<LcddPicture> out;
  const std::size_t rows = std::min(lines.size(), pieces.size());
  // The cells a num took, so that its full cells are not read again as a vbar.
  std::vector<std::vector<bool>> taken(rows);
  for (std::size_t r = 0; r < rows; ++r) taken[r].assign(pieces[r].size(), false);
  if (digits && rows >= 2) {
    const std::size_t digitRows = rows >= 4 ? 4 : 2;
    std::size_t widest = 0;
    for (std::size_t r = 0; r < digitRows; ++r) widest = std::max(widest, pieces[r].size());
    for (std::size_t x = 0; x < widest;) {
      // Every big form has a digit cell in its first column: the others need no look.
      bool digitCell = false;
      for (std::size_t r = 0; r < digitRows; ++r) {
        const std::uint8_t piece = PieceAt(pieces, r, x);
        digitCell = digitCell || (piece >= kDigitFull && piece <= kDigitDotLow);
      }
      int width = 0;
      const int digit = digitCell ? DigitAt(pieces, rows, x, width) : -1;
      if (digit < 0) {
        ++x;
        continue;
      }
      out.push_back({LcddPicture::Kind::kNum, static_cast<int>(x) + 1, 1, digit});
      for (std::size_t r = 0; r < digitRows; ++r) {
        Blank(lines, r, x, static_cast<std::size_t>(width));
        for (std::size_t i = x; i < x + static_cast<std::size_t>(width) && i < taken[r].size(); ++i)
          taken[r][i] = true;
      }
      x += static_cast<std::size_t>(width);
    }
  }
  for (std::size_t r = 0; r < rows; ++r) {
    const std::string& p = pieces[r];
    for (std::size_t x = 0; x < p.size();) {
      if (!IsBar(PieceAt(pieces, r, x))) {
        ++x;
        continue;
      }
      // Whole cells, then at most one part cell: the bar ends at the first cell not full.
      std::size_t end = x;
      int fifths = 0;
      while (end < p.size() && PieceAt(pieces, r, end) == kBarColumns5) {
        fifths += 5;
        ++end;
      }
      if (end < p.size() && IsBar(PieceAt(pieces, r, end))) {
        fifths += PieceAt(pieces, r, end) - kBarColumns1 + 1;
        ++end;
      }
      out.push_back({LcddPicture::Kind::kHbar, static_cast<int>(x) + 1, static_cast<int>(r) + 1,
                     (fifths * cellWidth + 2) / 5});
      Blank(lines, r, x, end - x);
      x = end;
    }
  }
  // Bars up: at most one part cell on top, full cells down to the bottom. A full cell is
  // also a big digit's, so a run beside a digit's other shapes stays text.
  std::size_t widest = 0;
  for (std::size_t r = 0; r < rows; ++r) widest = std::max(widest, pieces[r].size());
  const auto upCell = [&](std::size_t r, std::size_t x) {
    return x < taken[r].size() && !taken[r][x] &&
           (PieceAt(pieces, r, x) == kDigitFull || IsBarTop(PieceAt(pieces, r, x)));
  };
  for (std::size_t x = 0; x < widest; ++x)
    for (std::size_t r = 0; r < rows;) {
      if (!upCell(r, x)) {
        ++r;
        continue;
      }
      const std::size_t top = r;
      int eighths = IsBarTop(PieceAt(pieces, r, x)) ? PieceAt(pieces, r, x) - kBarRows1 + 1 : 8;
      ++r;
      while (r < rows && upCell(r, x) && PieceAt(pieces, r, x) == kDigitFull) {
        eighths += 8;
        ++r;
      }
      const std::size_t bottom = r - 1;
      if (NearDigit(pieces.first(rows), x, top, bottom)) continue;
      out.push_back({LcddPicture::Kind::kVbar, static_cast<int>(x) + 1,
                     static_cast<int>(bottom) + 1, (eighths * cellHeight + 4) / 8});
      for (std::size_t i = top; i <= bottom; ++i) Blank(lines, i, x, 1);
    }
  // Icons, with the second cell of a two-character plain form.
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t x = 0; x < pieces[r].size(); ++x) {
      const std::uint8_t piece = PieceAt(pieces, r, x);
      if (piece < kFirstIcon || piece > kLastIcon) continue;
      out.push_back({LcddPicture::Kind::kIcon, static_cast<int>(x) + 1, static_cast<int>(r) + 1,
                     piece - kFirstIcon});
      Blank(lines, r, x, PieceAt(pieces, r, x + 1) == kIconTail ? 2 : 1);
    }
  return out;
}

std::uint16_t LcddPort(const LcdSettings& s) {
  const auto port = TcpPort::Parse(s.lcdd_port);
  return port ? port->Number() : 0;
}

std::string LcddAddressText(const LcdSettings& s) {
  const bool v6 = s.lcdd_hote.find(':') != std::string::npos;
  return (v6 ? "[" + s.lcdd_hote + "]" : s.lcdd_hote) + ":" + s.lcdd_port;
}

bool TakeLcddAddress(std::string_view text, LcdSettings& s) {
  std::string_view host = text, port;
  bool portGiven = false;
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    host = text.substr(1, close - 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return false;
    portGiven = !rest.empty();
    if (portGiven) port = rest.substr(1);
  } else if (const std::size_t colon = text.find(':');
             colon != std::string_view::npos && colon == text.rfind(':')) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    portGiven = true;
  }
  if (portGiven && port.empty()) return false;  // "host:" is a port forgotten, not the usual one
  // Blanks and quotes have no place in an address; a name would need a blocking lookup.
  if (host.empty() || host.find_first_of(" \t\"'") != std::string_view::npos) return false;
  const auto number = port.empty() ? TcpPort::Of(lcdproc_wire::kDefaultPort) : TcpPort::Parse(port);
  if (!number) return false;
  s.lcdd_hote = std::string(host);
  s.lcdd_port = port.empty() ? number->Text() : std::string(port);
  return true;
}

void LcddDisplay::Open(OpenKind kind) {
  whole_ = true;
  if (backlight_ < 0) backlight_ = settings_.backlight;
  const bool sameAddress =
      settings_.lcdd_hote == host_ && LcddPort(settings_) == port_ && link_ != Link::kClosed;
  if (sameAddress) {
    // Pixelune's size may have changed: a mismatch is told again.
    if (link_ == Link::kReady) Greeted(size_);
    if (link_ != Link::kLost || kind == OpenKind::kReload) return;
  }
  told_ = false;  // asked anew: a failure is told again
  refusalTold_ = false;
  Connect();
}

void LcddDisplay::Close() {
  // Nothing is flushed: LCDd drops a leaving client's screen, and a peer gone unnoticed would
  // raise an error just as the user turns away from it.
  socket_.Close();
  link_ = Link::kClosed;
  outbox_.clear();
  outboxSent_ = 0;
  whole_ = true;
  Changed();
}

void LcddDisplay::SetBacklight(int level) {
  backlight_ = level;
  if (link_ == Link::kReady && Pending() == 0) {
    SendChanges();
    Flush();
  }
}

void LcddDisplay::Connect() {
  socket_.Close();
  host_ = settings_.lcdd_hote;
  port_ = LcddPort(settings_);
  address_ = Excerpt(Utf8ToCp1252(LcddAddressText(settings_)));
  outbox_.clear();
  outboxSent_ = 0;
  unanswered_ = 0;
  answers_.Clear();
  if (port_ == 0) {
    link_ = Link::kClosed;
    Changed();
    prompts_.Tell("LCDd",
                  "Impossible de joindre LCDd (" + address_ +
                      ") : le port doit \xEAtre un nombre de 1 \xE0 65535.\n\r" +
                      GoesOnWithoutDisplay(prompts_, true),
                  PromptIcon::Critical);
    return;
  }
  const IoResult started = socket_.Connect(host_, port_);
  if (started.Ok()) {
    Greet();
  } else if (started.Blocked()) {
    link_ = Link::kConnecting;
    deadlineNs_ = clock_.MonotonicNs() + kAnswerTimeoutNs;
    Changed();
  } else {
    Fail(started.reason);
  }
}

void LcddDisplay::Fail(const std::string& reason) {
  socket_.Close();
  link_ = Link::kLost;
  retryNs_ = clock_.MonotonicNs() + kRetryIntervalNs;
  outbox_.clear();
  outboxSent_ = 0;
  unanswered_ = 0;
  whole_ = true;
  Changed();
  if (told_) return;
  told_ = true;
  prompts_.Tell("LCDd",
                "Impossible de joindre LCDd (" + address_ + ") : " + reason + ".\n\r" +
                    GoesOnWithoutDisplay(prompts_, false),
                PromptIcon::Critical);
}

void LcddDisplay::Greet() {
  link_ = Link::kGreeting;
  deadlineNs_ = clock_.MonotonicNs() + kAnswerTimeoutNs;
  Send(wire::Hello());
  Flush();
  Changed();
}

void LcddDisplay::Greeted(const wire::Geometry& g) {
  size_ = g;
  const std::string mismatch =
      g.width == settings_.C && g.height == settings_.L
          ? std::string()
          : "LCDd (" + address_ + ") affiche " + std::to_string(g.width) + " \xD7 " +
                std::to_string(g.height) + " caract\xE8res : les lignes de " +
                std::to_string(settings_.C) + " \xD7 " + std::to_string(settings_.L) +
                " y sont coup\xE9"
                "es ou compl\xE9t\xE9"
                "es.";
  if (mismatch != noticed_ && !mismatch.empty()) prompts_.Notice(mismatch);
  noticed_ = mismatch;
}

void LcddDisplay::Send(const std::string& command) {
  if (unanswered_ == 0 && Pending() == 0) deadlineNs_ = clock_.MonotonicNs() + kAnswerTimeoutNs;
  outbox_ += command;
  ++unanswered_;
}

void LcddDisplay::Flush() {
  while (Pending() > 0) {
    const IoResult sent = socket_.Write(
        reinterpret_cast<const std::uint8_t*>(outbox_.data()) + outboxSent_, Pending());
    if (sent.Lost()) {
      Fail(sent.LostReason(kConnectionClosed));
      return;
    }
    if (sent.bytes == 0) return;
    // Only answers move the deadline: a server that reads and never answers is dead too.
    outboxSent_ += sent.bytes;
  }
  outbox_.clear();
  outboxSent_ = 0;
}

void LcddDisplay::TakeAnswers() {
  std::uint8_t buffer[4096];
  std::size_t taken = 0;
  while (taken < kReadBudget && (link_ == Link::kGreeting || link_ == Link::kReady)) {
    const IoResult read = socket_.Read(buffer, sizeof buffer);
    if (read.Lost()) {
      Fail(read.LostReason("LCDd a ferm\xE9 la connexion"));
      return;
    }
    if (read.bytes == 0) return;
    taken += read.bytes;
    deadlineNs_ = clock_.MonotonicNs() + kAnswerTimeoutNs;
    answers_.Feed(std::string_view(reinterpret_cast<const char*>(buffer), read.bytes));
    while (link_ == Link::kGreeting || link_ == Link::kReady) {
      std::optional<std::string> line = answers_.Next();
      if (!line) break;
      Answer(*line);
    }
    if (link_ != Link::kGreeting && link_ != Link::kReady) return;
    if (answers_.Overflowed()) {
      Fail("une r\xE9ponse d\xE9passe " + std::to_string(wire::kMaxLine) + " octets");
      return;
    }
  }
}

void LcddDisplay::Answer(const std::string& line) {
  if (!line.empty() && line.back() == '\r') return Answer(line.substr(0, line.size() - 1));
  if (link_ == Link::kGreeting) {
    const std::optional<wire::Geometry> g = wire::ParseConnect(line);
    if (!g) {
      Fail("r\xE9ponse inattendue \xE0 hello");
      return;
    }
    if (g->width > wire::kMaxWidth || g->height > wire::kMaxHeight) {
      Fail("LCDd annonce " + std::to_string(g->width) + " \xD7 " + std::to_string(g->height) +
           " caract\xE8res, hors des tailles d'un afficheur (1 \xE0 " +
           std::to_string(wire::kMaxWidth) + " colonnes, 1 \xE0 " +
           std::to_string(wire::kMaxHeight) + " lignes)");
      return;
    }
    unanswered_ = 0;
    link_ = Link::kReady;
    readySinceNs_ = clock_.MonotonicNs();
    rows_ = std::min(g->height, 4);
    Send(wire::ClientSetName("Pixelune"));
    Send(wire::ScreenAdd(kScreen));
    Send(wire::ScreenSetForeground(kScreen, "Pixelune"));
    for (int i = 0; i < rows_; ++i) Send(wire::WidgetAddString(kScreen, kWidgets[i]));
    whole_ = true;
    sentBacklight_ = -1;
    pictures_.clear();  // a new connection's screen has none yet
    Greeted(*g);
    SendChanges();
    return;
  }
  // Unasked news about our screen; anything else unknown is read and let go.
  if (line.starts_with("listen") || line.starts_with("ignore")) return;
  const bool refused = line.starts_with("huh?");
  if (refused) {
    ++refused_;
    // None is expected, so a server that refuses one likely refuses them all and shows
    // nothing; said once, with its first reason.
    if (!refusalTold_) {
      refusalTold_ = true;
      prompts_.Notice("LCDd (" + address_ + ") refuse les commandes de Pixelune : \xAB " +
                      Excerpt(line) + " \xBB ; l'afficheur peut ne rien montrer.");
    }
  }
  if ((refused || line == wire::kSuccess) && unanswered_ > 0) --unanswered_;
}

void LcddDisplay::SendChanges() {
  const int width = size_.width;
  std::array<std::string, 4> lines;
  for (int i = 0; i < rows_; ++i) lines[i] = i < wantedCount_ ? wanted_[i] : std::string();
  // Big digits stand on LCDd's whole height: only when its lines are Pixelune's.
  const std::vector<LcddPicture> pictures =
      TakePictures(std::span(lines.data(), static_cast<std::size_t>(rows_)),
                   std::span(wantedPieces_.data(), static_cast<std::size_t>(rows_)),
                   size_.cellWidth, size_.cellHeight, size_.height == wantedCount_);
  for (int i = 0; i < rows_; ++i) {
    const std::string text = Fit(lines[i], width, settings_.jeu_caracteres != 0);
    if (!whole_ && text == sent_[i]) continue;
    Send(wire::WidgetSetString(kScreen, kWidgets[i], 1, i + 1, text));
    sent_[i] = text;
  }
  SendPictures(pictures);
  whole_ = false;
  if (backlight_ >= 0 && sentBacklight_ != (backlight_ > 0 ? 1 : 0)) {
    sentBacklight_ = backlight_ > 0 ? 1 : 0;
    Send(wire::Backlight(backlight_ > 0));
  }
}

void LcddDisplay::SendPictures(const std::vector<LcddPicture>& pictures) {
  // Named by kind, line (column for a bar up) and rank, so that a bar that grows, or an icon
  // that changes, is one widget_set.
  std::vector<std::pair<std::string, std::string>> wanted;
  int nums = 0, icons = 0;
  std::array<int, 4> bars{};
  std::vector<int> upBars(static_cast<std::size_t>(std::max(size_.width, 0)), 0);
  for (const LcddPicture& p : pictures) {
    switch (p.kind) {
      case LcddPicture::Kind::kNum: {
        const std::string name = "n" + std::to_string(nums++);
        wanted.emplace_back(name, wire::WidgetSetNum(kScreen, name, p.x, p.value));
        break;
      }
      case LcddPicture::Kind::kHbar: {
        const auto line = static_cast<std::size_t>(p.y - 1);
        const std::string name = "b" + std::to_string(p.y) + "_" + std::to_string(bars[line]++);
        wanted.emplace_back(name, wire::WidgetSetHbar(kScreen, name, p.x, p.y, p.value));
        break;
      }
      case LcddPicture::Kind::kVbar: {
        const auto column = static_cast<std::size_t>(p.x - 1);
        if (column >= upBars.size()) upBars.resize(column + 1, 0);
        const std::string name = "v" + std::to_string(p.x) + "_" + std::to_string(upBars[column]++);
        wanted.emplace_back(name, wire::WidgetSetVbar(kScreen, name, p.x, p.y, p.value));
        break;
      }
      case LcddPicture::Kind::kIcon: {
        const std::string name = "i" + std::to_string(icons++);
        wanted.emplace_back(
            name, wire::WidgetSetIcon(kScreen, name, p.x, p.y,
                                      IconNames()[static_cast<std::size_t>(p.value)].name));
        break;
      }
    }
  }
  const auto named = [](auto& list, const std::string& name) {
    return std::find_if(list.begin(), list.end(), [&](const auto& w) { return w.first == name; });
  };
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    if (named(wanted, it->first) != wanted.end()) {
      ++it;
      continue;
    }
    Send(wire::WidgetDel(kScreen, it->first));
    it = pictures_.erase(it);
  }
  for (const auto& [name, set] : wanted) {
    auto it = named(pictures_, name);
    if (it == pictures_.end()) {
      Send(name[0] == 'n'   ? wire::WidgetAddNum(kScreen, name)
           : name[0] == 'b' ? wire::WidgetAddHbar(kScreen, name)
           : name[0] == 'v' ? wire::WidgetAddVbar(kScreen, name)
                            : wire::WidgetAddIcon(kScreen, name));
      pictures_.emplace_back(name, std::string());
      it = pictures_.end() - 1;
    }
    if (!whole_ && it->second == set) continue;
    Send(set);
    it->second = set;
  }
}

void LcddDisplay::ToShown(int, std::span<char> text) const {
  if (settings_.jeu_caracteres == 0) return;
  for (char& c : text) c = static_cast<char>(AsciiStandIn(static_cast<std::uint8_t>(c)));
}

void LcddDisplay::WriteFrame(const DisplayFrame& frame) {
  wantedCount_ = frame.count;
  for (int i = 0; i < frame.count; ++i)
    if (frame.written[i]) {
      wanted_[i] = frame.text[i];
      wantedPieces_[i] = frame.pieces[i];
    }
  for (int i = frame.count; i < 4; ++i) {
    wanted_[i].clear();
    wantedPieces_[i].clear();
  }
  // The tick does the loop's work too, so a late wake-up costs nothing but time.
  Pump();
}

void LcddDisplay::Housekeep() {
  const std::int64_t now = clock_.MonotonicNs();
  if (link_ == Link::kReady && told_ && now - readySinceNs_ >= kSettledNs) {
    told_ = false;
    prompts_.Notice("LCDd (" + address_ + ") r\xE9pond de nouveau.");
  }
  if (link_ == Link::kLost && now >= retryNs_) {
    Connect();
    return;
  }
  const bool waiting = link_ == Link::kConnecting || link_ == Link::kGreeting ||
                       (link_ == Link::kReady && (unanswered_ > 0 || Pending() > 0));
  if (waiting && now >= deadlineNs_)
    Fail(link_ == Link::kConnecting ? std::string("pas de r\xE9ponse \xE0 la connexion")
         : link_ == Link::kGreeting ? std::string("pas de r\xE9ponse \xE0 hello")
                                    : std::string("LCDd ne r\xE9pond plus"));
}

void LcddDisplay::Pump() {
  if (link_ == Link::kConnecting) {
    const IoResult finished = socket_.Finish();
    if (finished.Ok())
      Greet();
    else if (finished.Lost())
      Fail(finished.reason);
  }
  if (link_ == Link::kGreeting || link_ == Link::kReady) TakeAnswers();
  if (link_ == Link::kGreeting || link_ == Link::kReady) Flush();
  // The lines as they are now, once the last ones have left.
  if (link_ == Link::kReady && Pending() == 0) {
    SendChanges();
    Flush();
  }
  Housekeep();
  Changed();
}

void LcddDisplay::Waits(std::vector<DescriptorWait>& out) const {
  switch (link_) {
    case Link::kClosed:
    case Link::kLost:
      break;
    case Link::kConnecting:
      out.push_back({.descriptor = socket_.Descriptor(), .write = true});
      break;
    case Link::kGreeting:
    case Link::kReady: {
      // Once greeted, the answers wait for the next tick, which reads them all: a wake-up
      // for each "success" would double the ticks' cost. While bytes wait to leave, both
      // ways are watched, so that neither end stalls writing to the other.
      const bool write = Pending() > 0;
      const bool read = link_ == Link::kGreeting || write;
      if (read || write) out.push_back({socket_.Descriptor(), read, write});
      break;
    }
  }
}

std::int64_t LcddDisplay::DeadlineNs() const {
  switch (link_) {
    case Link::kClosed:
      return kNeverNs;
    case Link::kLost:
      return retryNs_;
    case Link::kConnecting:
      return deadlineNs_;
    case Link::kGreeting:
    case Link::kReady:
      return link_ == Link::kGreeting || unanswered_ > 0 || Pending() > 0 ? deadlineNs_ : kNeverNs;
  }
  return kNeverNs;
}

std::unique_ptr<DisplayDriver> MakeLcddDisplay(const DriverInputs& p) {
  return std::make_unique<LcddDisplay>(p.tcp, p.settings, p.prompts, p.clock);
}

}  // namespace pixelune
