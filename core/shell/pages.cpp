/*
 * Reads, writes and runs the list of pages. ParsePageFile turns the file's text into pages and
 * SetPages installs them with fresh state. Before each tick, BeforeTick evaluates again the
 * conditions that may have changed, hands the server one turn for each page that holds, then loads
 * into the engine the lines of the page the server reports. A page is tied to its turn by an id
 * made from its index, which Shown reads back. pages_, held_ and looked_ must keep the same
 * length, so the list is replaced only through SetPages.
 */
#include "shell/pages.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/cp1252.h"
#include "common/numbers.h"
#include "common/text_lines.h"

namespace pixelune {
namespace {

// Shown skips these four letters by number, so the two must change together.
constexpr const char* kPageIdPrefix = "page";
// Typed by hand, the dwell's key may carry its accent.
constexpr const char* kDwellKeyAccented =
    "dur\xE9"
    "e";

// Only A to Z change, whatever the locale; accented Windows-1252 bytes pass through as they are.
std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return out;
}

// The shortest text that reads back as the same number, with a point.
std::string NumberText(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc{} ? std::string(buffer, end) : std::string("0");
}

std::string Quoted(std::string_view text) {
  return "\xAB " + Excerpt(text) + " \xBB";
}

std::string PageId(std::size_t index) {
  return kPageIdPrefix + std::to_string(index);
}

}  // namespace

std::optional<double> ComparableNumber(std::string_view text) {
  text = TrimBlanks(text);
  // from_chars takes a minus sign but no plus, so "+5" loses its sign here.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::string number(text);
  // The user's decimal separator may be a comma; one of them at most.
  if (const auto comma = number.find(','); comma != std::string::npos) {
    // A comma and a point together, as in "1,234.5", are refused.
    if (number.find('.') != std::string::npos) return std::nullopt;
    number[comma] = '.';
  }
  double value = 0;
  // The fixed format takes no exponent: "1e3" stops at the e, and the end check then refuses it
  // just as it does "70 C". from_chars also reads "inf" and "nan", hence the finite test.
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                            std::chars_format::fixed);
  if (error != std::errc{} || end != number.data() + number.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// "%%cpu_temp > 70 ~ 2" gives kAbove with the value "%%cpu_temp", threshold 70 and hysteresis 2.
// An empty text is a valid condition (always), while nullopt means the text was not understood.
std::optional<PageCondition> ParseCondition(std::string_view text) {
  text = TrimBlanks(text);
  PageCondition c;
  if (text.empty()) return c;
  if (Lower(text) == kPlayingWord) {
    c.kind = PageCondition::Kind::kPlaying;
    return c;
  }
  // The operator is the last one in the text: a value's template never ends in a number.
  const auto at = text.find_last_of("<>=");
  if (at == std::string_view::npos) return std::nullopt;
  c.kind = text[at] == '>'   ? PageCondition::Kind::kAbove
           : text[at] == '<' ? PageCondition::Kind::kBelow
                             : PageCondition::Kind::kEqual;
  c.value = std::string(TrimBlanks(text.substr(0, at)));
  if (c.value.empty()) return std::nullopt;
  std::string_view rest = text.substr(at + 1);
  if (const auto tilde = rest.find('~'); tilde != std::string_view::npos) {
    const auto h = ComparableNumber(rest.substr(tilde + 1));
    // A "~" with no number after it is refused too. A negative width would make a condition harder
    // to keep than to start.
    if (!h || *h < 0) return std::nullopt;
    c.hysteresis = *h;
    rest = rest.substr(0, tilde);
  }
  const auto threshold = ComparableNumber(rest);
  if (!threshold) return std::nullopt;
  c.threshold = *threshold;
  return c;
}

std::string ConditionText(const PageCondition& c) {
  switch (c.kind) {
    case PageCondition::Kind::kAlways:
      return {};
    case PageCondition::Kind::kPlaying:
      return kPlayingWord;
    default:
      break;
  }
  const char op = c.kind == PageCondition::Kind::kAbove   ? '>'
                  : c.kind == PageCondition::Kind::kBelow ? '<'
                                                          : '=';
  std::string text = c.value + " " + op + " " + NumberText(c.threshold);
  // A zero hysteresis is left out, since ParseCondition gives 0 when there is no "~".
  if (c.hysteresis > 0) text += " ~ " + NumberText(c.hysteresis);
  return text;
}

// The threshold decides when a condition starts, the hysteresis when it stops. With "> 60 ~ 2", 60
// does not start it and 60.5 does; it then still holds at 58.5 and stops at 58. With no
// hysteresis, both forms of each test agree.
bool ComparisonHolds(const PageCondition& c, std::string_view value, bool held) {
  const auto v = ComparableNumber(value);
  if (!v) return false;
  const double t = c.threshold, h = c.hysteresis;
  switch (c.kind) {
    case PageCondition::Kind::kAbove:
      return held ? *v > t - h : *v > t;
    case PageCondition::Kind::kBelow:
      return held ? *v < t + h : *v < t;
    case PageCondition::Kind::kEqual:
      // "= 50 ~ 1" starts only at exactly 50, then holds from 49 to 51, both included.
      return held ? std::fabs(*v - t) <= h : *v == t;
    default:
      // kAlways and kPlaying are settled in Holds and never get here from it.
      return false;
  }
}

int DwellFromText(std::string_view text) {
  const auto whole = ParseWhole(TrimBlanks(text));
  if (!whole) return kDefaultDwellS;
  // Clamped as long long before the cast, so a large number cannot wrap: "0" gives 1 and "9999"
  // gives 3600.
  return static_cast<int>(std::clamp<long long>(*whole, kMinDwellS, kMaxDwellS));
}

std::string PageFileText(const std::vector<Page>& pages) {
  std::vector<std::string> lines{
      "; Pages de Pixelune, dans l'ordre de leurs tours : une section [page] chacune.",
      "; nom, profil (ou ligne1 \xE0 ligne4 et mode1 \xE0 mode4), duree en secondes,",
      "; condition (\"%%valeur > 60 ~ 2\", \"<\", \"=\", ou \"lecture\"), alerte, clignote."};
  for (const Page& p : pages) {
    lines.push_back("");
    lines.push_back("[page]");
    lines.push_back("nom=" + p.name);
    // A page with a profile writes only the profile's name; its lines are read from that file
    // again at the next load.
    if (!p.profile.empty()) {
      lines.push_back("profil=" + p.profile);
    } else {
      for (int i = 0; i < 4; ++i) {
        // Nothing may be added around the template, because ParsePageFile keeps every blank after
        // the equals sign.
        lines.push_back("ligne" + std::to_string(i + 1) + "=" + p.lines.templates[i]);
        lines.push_back("mode" + std::to_string(i + 1) + "=" + p.lines.modes[i]);
      }
    }
    lines.push_back("duree=" + std::to_string(p.dwell));
    if (p.condition.kind != PageCondition::Kind::kAlways)
      lines.push_back("condition=" + ConditionText(p.condition));
    if (p.alert) lines.push_back("alerte=1");
    if (p.blink) lines.push_back("clignote=1");
  }
  return JoinCrLf(lines);
}

PageFileRead ParsePageFile(
    std::string_view bytes,
    const std::function<std::optional<std::string>(const std::string& profile)>& readProfile) {
  // The condition stays as text until the whole section is read, so the keys may come in any order
  // and a message can quote both the page's final name and the condition as typed.
  struct Draft {
    Page page;
    std::string condition;
  };
  std::vector<Draft> drafts;
  PageFileRead out;
  bool tooMany = false;
  for (const std::string& raw : SplitLines(bytes)) {
    const std::string_view line = TrimBlanks(raw);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (Lower(line) == "[page]") {
      // Reading stops at the header past the limit. Merely skipping that header would let the keys
      // below it overwrite the last page kept.
      if (drafts.size() == kMaxPages) {
        tooMany = true;
        break;
      }
      drafts.emplace_back();
      // The default name counts sections, so a third section without "nom" is "Page 3", even if an
      // earlier page is left out later.
      drafts.back().page.name = "Page " + std::to_string(drafts.size());
      continue;
    }
    // Split from raw, not from the trimmed line, so that a template keeps its trailing blanks.
    const auto eq = raw.find('=');
    if (drafts.empty() || eq == std::string::npos) continue;  // not a page's line
    const std::string key = Lower(TrimBlanks(std::string_view(raw).substr(0, eq)));
    // Line templates keep their blanks; every other value is trimmed.
    const std::string_view verbatim = std::string_view(raw).substr(eq + 1);
    const std::string value(TrimBlanks(verbatim));
    Draft& d = drafts.back();
    if (key == "nom") {
      if (!value.empty()) d.page.name = value;
    } else if (key == "profil") {
      d.page.profile = value;
    } else if (key == "duree" || key == kDwellKeyAccented) {
      d.page.dwell = DwellFromText(value);
    } else if (key == "condition") {
      d.condition = value;
    } else if (key == "alerte") {
      d.page.alert = value == "1";
    } else if (key == "clignote") {
      d.page.blink = value == "1";
    } else if (key.size() == 6 && key.rfind("ligne", 0) == 0 && key[5] >= '1' && key[5] <= '4') {
      // "ligne1" to "ligne4" map to indexes 0 to 3; "ligne5" fails the test above and is ignored.
      d.page.lines.templates[static_cast<std::size_t>(key[5] - '1')] = std::string(verbatim);
    } else if (key.size() == 5 && key.rfind("mode", 0) == 0 && key[4] >= '1' && key[4] <= '4') {
      d.page.lines.modes[static_cast<std::size_t>(key[4] - '1')] = value;
    }
  }
  for (Draft& d : drafts) {
    Page& p = d.page;
    // The literals are split after \xE9 because a hex escape takes in every hex digit that
    // follows, here the letter e.
    const std::string leftOut = "La page " + Quoted(p.name) +
                                " est laiss\xE9"
                                "e de c\xF4t\xE9 : ";
    const auto condition = ParseCondition(d.condition);
    if (!condition) {
      out.problems.push_back(leftOut + "sa condition " + Quoted(d.condition) +
                             " n'est pas comprise (par exemple \"%%cpu_temp > 70 ~ 2\" ou "
                             "\"lecture\").");
      continue;
    }
    p.condition = *condition;
    if (!p.profile.empty()) {
      const auto text = readProfile(p.profile);
      if (!text) {
        out.problems.push_back(leftOut + "son profil " + Quoted(p.profile) +
                               " est introuvable ou illisible.");
        continue;
      }
      const auto profile = ParseProfile(*text);
      if (!profile) {
        out.problems.push_back(leftOut + "son profil " + Quoted(p.profile) +
                               " est incomplet : il doit compter huit lignes.");
        continue;
      }
      // The profile's lines replace whatever "ligne" and "mode" keys the section also had.
      p.lines = *profile;
    }
    // Done after the whole section is read, so "clignote" may come before "alerte".
    if (!p.alert) p.blink = false;
    out.pages.push_back(std::move(p));
  }
  if (tooMany)
    out.problems.push_back("Le fichier des pages en compte plus de " + std::to_string(kMaxPages) +
                           " : les suivantes sont laiss\xE9"
                           "es de c\xF4t\xE9.");
  return out;
}

// --- Turns ---

std::string PageTurns::FilePath() const {
  // Joined without a separator, so the folder must end with its slash; Load relies on this too for
  // relative profiles.
  return fs_.SettingsDir() + kPagesFileName;
}

void PageTurns::Load() {
  const std::string path = FilePath();
  if (!fs_.EntryExists(path)) {
    SetPages({});
    return;
  }
  const auto bytes = fs_.ReadFile(path, kMaxPagesFileBytes);
  if (!bytes) {
    std::string why = fs_.ReadFailure(path, kMaxPagesFileBytes);
    // An empty reason is taken to mean that the file is over the limit, given in the message as 64
    // Ko.
    if (why.empty()) why = "il d\xE9passe " + std::to_string(kMaxPagesFileBytes / 1024) + " Ko";
    prompts_.Tell(kPagesTitle,
                  "Impossible de lire le fichier des pages " + Utf8ToCp1252(path) + " : " + why +
                      ".\n\rLes lignes en cours restent affich\xE9"
                      "es.",
                  PromptIcon::Critical);
    SetPages({});
    return;
  }
  const std::string dir = fs_.SettingsDir();
  PageFileRead read = ParsePageFile(*bytes, [&](const std::string& profile) {
    std::string native = Cp1252ToUtf8(profile);
    // front() needs a non-empty text; ParsePageFile calls this only when the page names a profile.
    if (native.front() != '/') native = dir + native;
    return fs_.ReadFile(native, kMaxTextFileBytes);
  });
  for (const std::string& problem : read.problems)
    prompts_.Tell(kPagesTitle, problem, PromptIcon::Critical);
  SetPages(std::move(read.pages));
}

std::string PageTurns::Save() const {
  return fs_.WriteFileAtomic(FilePath(), PageFileText(pages_)).reason;
}

bool PageTurns::SaveOrSay() const {
  const std::string error = Save();
  if (error.empty()) return true;
  prompts_.Message(kPagesTitle,
                   "Impossible d'enregistrer les pages dans " + Utf8ToCp1252(FilePath()) + " : " +
                       error +
                       ".\n\rElles tournent telles quelles jusqu'\xE0 la fin de la session.",
                   PromptIcon::Critical, PromptButtons::Ok);
  return false;
}

void PageTurns::SetPages(std::vector<Page> pages) {
  // Pages that did not come through DwellFromText are brought into range here as well.
  for (Page& p : pages) p.dwell = std::clamp(p.dwell, kMinDwellS, kMaxDwellS);
  pages_ = std::move(pages);
  // Indexes may now mean other pages, so each one starts as not held and not yet looked at.
  held_.assign(pages_.size(), 0);
  looked_.assign(pages_.size(), 0);
  // Without this, a new first page would have the same id as the old one and BeforeTick would not
  // load its lines.
  showing_.reset();
  // With pages in the list, the server keeps its old turns until the next BeforeTick compares and
  // replaces them.
  if (!pages_.empty()) return;
  // Back to the lines alone, as they were applied.
  if (installed_) {
    server_.SetOwnTurns({});
    turns_.clear();
    installed_ = false;
    if (currentSet_) engine_.ShowLines(currentTemplates_, currentModes_);
  }
}

void PageTurns::SetCurrentLines(const LineTexts& templates, const LineTexts& modes) {
  currentTemplates_ = templates;
  currentModes_ = modes;
  currentSet_ = true;
}

// Changes only the list in memory: the file is not written and the engine is not given the lines
// here. SetPages is not used, so the turns and the held conditions go on undisturbed.
int PageTurns::EditShown(const LineTexts& templates, const LineTexts& modes) {
  const int shown = Shown();
  if (shown < 0) {
    SetCurrentLines(templates, modes);
    return -1;
  }
  Page& p = pages_[static_cast<std::size_t>(shown)];
  p.lines = {templates, modes};
  p.profile.clear();  // its own lines now; the profile file is the user's to save
  return shown;
}

// Both a client's screen (no id) and the turn of the current lines (an empty id) give -1.
int PageTurns::Shown() const {
  if (pages_.empty()) return -1;
  const auto id = server_.OwnShowing();
  if (!id || id->rfind(kPageIdPrefix, 0) != 0) return -1;
  // "page12" gives 12. The range check matters because the server may still hold turns from a
  // longer list that SetPages has just replaced.
  const auto index = ParseWhole(std::string_view(*id).substr(4));
  return index && *index >= 0 && static_cast<std::size_t>(*index) < pages_.size()
             ? static_cast<int>(*index)
             : -1;
}

bool PageTurns::Holds(std::size_t index, bool held) {
  const PageCondition& c = pages_[index].condition;
  switch (c.kind) {
    case PageCondition::Kind::kAlways:
      return true;
    case PageCondition::Kind::kPlaying:
      return playing_ && playing_();
    default:
      break;
  }
  // Without an expander the template is compared as it stands, so only a plain number can hold.
  // scratch_ is a member so that its storage serves again at each look.
  if (expander_) {
    expander_->ExpandInto(c.value, scratch_);
  } else {
    scratch_ = c.value;
  }
  return ComparisonHolds(c, scratch_, held);
}

// held_ is kept, so a condition inside its hysteresis band still holds after the pause. Resetting
// showing_ makes the first tick afterwards load the lines again.
void PageTurns::Pause(bool paused) {
  paused_ = paused;
  showing_.reset();
  LookAfresh();  // the ticks meanwhile went without a look
  if (paused && installed_) {
    server_.SetOwnTurns({});
    turns_.clear();
    // Makes the first BeforeTick after the pause send the turns again, and NextChangeNs ask for
    // that tick at once.
    installed_ = false;
  }
}

// A comparison without an expander has a fixed text, so its first look is also its last.
bool PageTurns::LookAgain(std::size_t index, std::int64_t nowNs) const {
  if (!looked_[index]) return true;
  const PageCondition& c = pages_[index].condition;
  switch (c.kind) {
    case PageCondition::Kind::kAlways:
      return false;
    case PageCondition::Kind::kPlaying:
      return true;  // the player is asked at every tick
    default:
      // Asked before this tick reads anything: the sources answer for what the last tick
      // read, which is what the last look saw, since every tick since then asked the same.
      return expander_ && expander_->NextChangeNs(c.value, nowNs) <= nowNs;
  }
}

void PageTurns::BeforeTick(std::int64_t nowNs) {
  if (pages_.empty() || paused_) return;
  // Only the conditions whose values can have changed since the last look are expanded.
  look_.assign(pages_.size(), 0);
  bool expands = false;
  // All the questions are asked before BeginTick, in a loop of their own, because LookAgain relies
  // on what the sources answered for the last tick.
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    look_[i] = LookAgain(i, nowNs) ? 1 : 0;
    expands = expands || (look_[i] && pages_[i].condition.kind != PageCondition::Kind::kAlways);
  }
  // The sources' answers (the player's among them) are asked afresh for this tick.
  expands = expands && expander_;
  // The same flag guards EndTick below, so the two stay paired; neither runs when only kAlways
  // pages are looked at.
  if (expands) expander_->Registry().BeginTick();
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (!look_[i]) continue;
    // The previous answer goes in because the hysteresis depends on it. Pages not looked at keep
    // theirs.
    held_[i] = Holds(i, held_[i] != 0) ? 1 : 0;
    looked_[i] = 1;
  }
  if (expands) expander_->Registry().EndTick();
  std::vector<lcdproc::Server::OwnTurn> turns;
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (!held_[i]) continue;
    const Page& p = pages_[i];
    // Ids keep the index in the full list: if pages 0 and 2 hold, the turns are "page0" and
    // "page2". The duration is in frames, so if a frame were 125 ms, 5 s would be 40. Blink is
    // tested against alert again, since pages given straight to SetPages skip the parser's rule.
    turns.push_back({.id = PageId(i),
                     .priority = p.alert ? lcdproc::Priority::kAlert : lcdproc::Priority::kInfo,
                     .duration = p.dwell * static_cast<int>(1'000'000'000 / lcdproc::kFrameNs),
                     .blink = p.alert && p.blink});
  }
  // No page may show: the current lines (or a blank page) take the turn.
  if (turns.empty()) turns.push_back({});
  if (!installed_ || turns != turns_) {
    // Copied before the move on the next line empties the local list; the next tick compares
    // against this copy.
    turns_ = turns;
    server_.SetOwnTurns(std::move(turns));
    installed_ = true;
  }
  // Comes after the new turns are handed over and before the server is asked what shows, so the
  // answer belongs to this tick.
  server_.Turn();
  const auto own = server_.OwnShowing();
  // The \x01 in front keeps a client's screen apart from our ids, even if its name were "page0".
  const std::string now = own ? *own : "\x01" + server_.Showing();
  if (showing_ == now) return;
  // Recorded for a client's screen too, so that a page coming back after it counts as a change and
  // has its lines loaded again.
  showing_ = now;
  if (own) ShowOwn(*own);
}

void PageTurns::ShowOwn(const std::string& id) {
  const int index = Shown();
  if (index >= 0) {
    const Profile& lines = pages_[static_cast<std::size_t>(index)].lines;
    engine_.ShowLines(lines.templates, lines.modes);
  } else if (id.empty() && currentSet_) {
    engine_.ShowLines(currentTemplates_, currentModes_);
  } else {
    // A blank page: either no lines were ever applied, or the id matches no page in the list.
    engine_.ShowLines({}, {});
  }
}

std::int64_t PageTurns::NextChangeNs(std::int64_t nowNs) const {
  if (pages_.empty() || paused_) return kNeverNs;
  // The turns still have to be given to the server, so a tick is wanted now.
  if (!installed_) return nowNs;
  std::int64_t next = kNeverNs;
  for (const Page& p : pages_) {
    switch (p.condition.kind) {
      case PageCondition::Kind::kAlways:
        break;
      case PageCondition::Kind::kPlaying:
        return nowNs;  // the player is asked at every tick
      default:
        // Without an expander the value is fixed and adds no moment. The end of a turn is not
        // counted here; TurnEndsNs gives it.
        next = std::min(next, expander_ ? expander_->NextChangeNs(p.condition.value, nowNs) : next);
        break;
    }
  }
  return next;
}

Page PageFromProfile(const std::string& nativePath, const Profile& lines,
                     const std::string& settingsDir) {
  Page p;
  p.lines = lines;
  std::string path = nativePath;
  // With the settings folder "/cfg/", "/cfg/night.txt" becomes "night.txt", which Load completes
  // again. A file in a subfolder or elsewhere keeps its full path.
  if (!settingsDir.empty() && path.rfind(settingsDir, 0) == 0 &&
      path.find('/', settingsDir.size()) == std::string::npos)
    path.erase(0, settingsDir.size());
  p.profile = Utf8ToCp1252(path);
  // Named as its file, without folder or extension.
  std::string name = p.profile.substr(p.profile.find_last_of('/') + 1);
  // Only the last extension goes: "night.v2.txt" gives "night.v2". A name that merely starts with
  // a dot, such as ".night", is kept whole.
  if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.erase(dot);
  p.name = name.empty() ? p.profile : name;
  return p;
}

Page PageFromLines(const LineTexts& templates, const LineTexts& modes, std::size_t number) {
  Page p;
  p.lines = {templates, modes};
  p.name = "Page " + std::to_string(number);
  return p;
}

std::string PagesCaption(const PageTurns& turns, const lcdproc::Server& server,
                         std::int64_t nowNs) {
  if (!turns.Active()) return {};
  const int shown = turns.Shown();
  // No page shows: an id from the server means that our own turn holds the current or blank lines,
  // no id that a client's screen is up.
  if (shown < 0)
    return server.OwnShowing()
               ? "Aucune page à montrer : les cadres modifient les lignes en cours."
               : "É"
                 "cran d'un client LCDproc : les cadres modifient les lignes en cours.";
  const Page& p = turns.Pages()[static_cast<std::size_t>(shown)];
  const std::int64_t ends = turns.TurnEndsNs();
  std::string text = (p.alert ? "Alerte " : "Page ") + Quoted(p.name);
  if (ends != kNeverNs) {
    // Rounded up, so 4.2 s left reads 5 and the last instant reads 1; once the end has passed it
    // stays at 0.
    const std::int64_t left =
        std::max<std::int64_t>(0, (ends - nowNs + 999'999'999) / 1'000'000'000);
    text += ", encore " + std::to_string(left) + " s";
  }
  return text + " : les cadres modifient cette page.";
}

bool ReloadPages(PageTurns& pages, FileSystem& fs, const std::string& linesPath) {
  pages.Load();
  if (!pages.Active() || fs.EntryExists(linesPath)) return false;
  // Blank lines replace any applied before, so lines whose file is gone do not come back when no
  // page may show.
  pages.SetCurrentLines({}, {});
  return true;
}

}  // namespace pixelune
