#pragma once
// Pages: sets of four lines (what a profile file holds) that take turns on the display, each
// for its dwell time, some only while a condition holds, some as alerts that interrupt the
// turns. Their list lives in one hand-editable file of the settings folder.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display_lines.h"
#include "engine/variable_expander.h"
#include "lcdproc/server.h"
#include "platform/file_system.h"
#include "platform/prompts.h"
#include "shell/profiles.h"

namespace pixelune {

inline constexpr const char* kPagesFileName = "pages.ini";
// A list typed by hand is a few hundred bytes; past these the file is not a page list.
inline constexpr std::size_t kMaxPagesFileBytes = 64 * 1024;
inline constexpr std::size_t kMaxPages = 64;
// Dwell times in seconds, brought into this range as the sliders' values are.
inline constexpr int kMinDwellS = 1;
inline constexpr int kMaxDwellS = 3600;
inline constexpr int kDefaultDwellS = 5;
inline constexpr const char* kPagesTitle = "Pages";
// The condition "while the player plays".
inline constexpr const char* kPlayingWord = "lecture";

struct PageCondition {
  enum class Kind { kAlways, kAbove, kBelow, kEqual, kPlaying };
  Kind kind = Kind::kAlways;
  std::string value;  // a template: its tokens are expanded at every look
  double threshold = 0;
  // How far back past the threshold the value must go before a condition that held stops
  // holding, so that a value on the edge does not make the page come and go.
  double hysteresis = 0;
  bool operator==(const PageCondition&) const = default;
};

// "" (always), "lecture", or "<value> > <number>", "<", "=", optionally followed by
// "~ <hysteresis>"; numbers with a point or a comma. nullopt for any other text.
std::optional<PageCondition> ParseCondition(std::string_view text);
// The text ParseCondition reads back as the same condition.
std::string ConditionText(const PageCondition& c);

// The whole text (blanks around it aside) as a finite number, with a point or a comma;
// nullopt for anything else: a word, an error mark, a number followed by a unit.
std::optional<double> ComparableNumber(std::string_view text);

// Whether a comparison holds for the expanded value, given whether it held at the last look.
// A value that is not a number never holds.
bool ComparisonHolds(const PageCondition& c, std::string_view value, bool held);

struct Page {
  std::string name;
  // The profile file whose lines the page shows (as written in the page file, Windows-1252;
  // relative to the settings folder); empty: the lines are in the page file itself.
  std::string profile;
  Profile lines;
  int dwell = kDefaultDwellS;  // seconds
  PageCondition condition;
  bool alert = false;
  bool blink = false;  // an alert only: the backlight blinks while it shows
  bool operator==(const Page&) const = default;
};

// A dwell time as typed: a whole number brought into range; anything else the default.
int DwellFromText(std::string_view text);

// The page file as the system writes it.
std::string PageFileText(const std::vector<Page>& pages);

struct PageFileRead {
  std::vector<Page> pages;
  std::vector<std::string> problems;  // one message for each page left out, Windows-1252
};
// Reads a page file. readProfile gives the bytes of a page's profile file (nullopt when it
// cannot be read); a page whose profile is gone or incomplete, or whose condition cannot be
// read, is left out with one message, and the others kept.
PageFileRead ParsePageFile(
    std::string_view bytes,
    const std::function<std::optional<std::string>(const std::string& profile)>& readProfile);

// The pages' turns over the LCDproc server's rotation: before each tick it looks at the
// conditions, gives the server the pages that may show and puts the lines of the one whose
// turn it is into the engine. Without pages it does nothing: the four lines show as applied.
class PageTurns {
 public:
  PageTurns(DisplayEngine& engine, lcdproc::Server& server, VariableExpander* expander,
            FileSystem& fs, Prompts& prompts)
      : engine_(engine), server_(server), expander_(expander), fs_(fs), prompts_(prompts) {}

  // Whether the media player plays, for the condition "lecture"; unset: it never does.
  void SetPlaying(std::function<bool()> playing) { playing_ = std::move(playing); }

  // The page file of the settings folder, read again (at start, on a reload). A missing file
  // is no pages; one that cannot be used is told (Prompts::Tell) and gives no pages.
  void Load();
  std::string FilePath() const;
  // Writes the list; the reason it could not, or an empty text.
  std::string Save() const;
  // The same from a button: a failure is said in a box. False when not written.
  bool SaveOrSay() const;

  void SetPages(std::vector<Page> pages);
  const std::vector<Page>& Pages() const { return pages_; }
  bool Active() const { return !pages_.empty(); }

  // The lines applied in the window's boxes or the headless runner's profile: what shows
  // when no page may (a blank page until then).
  void SetCurrentLines(const LineTexts& templates, const LineTexts& modes);
  // The boxes applied while pages turn: they become the lines of the page showing (its
  // index), or the current lines when none does (-1).
  int EditShown(const LineTexts& templates, const LineTexts& modes);

  // While paused the turns stand still and the engine shows what it is given (a farewell
  // page at stop or before the machine sleeps); they start again where the list begins.
  void Pause(bool paused);

  // Before the tick at nowNs reads its lines.
  void BeforeTick(std::int64_t nowNs);
  // A tick ran without BeforeTick (a goodbye page's): its reads may have hidden a change from
  // the sources' answers, so the next tick looks at every condition again.
  void LookAfresh() { looked_.assign(pages_.size(), 0); }
  // The first moment at which a condition's value can change.
  std::int64_t NextChangeNs(std::int64_t nowNs) const;
  // The page showing: its index; -1 for the current lines or a client's screen.
  int Shown() const;
  // When the page showing ends its turn; kNeverNs for an alert or no page.
  std::int64_t TurnEndsNs() const { return Shown() >= 0 ? server_.OwnTurnEndsNs() : kNeverNs; }

 private:
  bool Holds(std::size_t index, bool held);
  // Whether a page's condition can hold otherwise than at its last look.
  bool LookAgain(std::size_t index, std::int64_t nowNs) const;
  void ShowOwn(const std::string& id);

  DisplayEngine& engine_;
  lcdproc::Server& server_;
  VariableExpander* expander_;
  FileSystem& fs_;
  Prompts& prompts_;
  std::function<bool()> playing_;
  std::vector<Page> pages_;
  std::vector<char> held_;    // each page's condition at the last look
  std::vector<char> looked_;  // whether it was looked at since the pages or the pause changed
  std::vector<char> look_;    // the conditions this tick looks at
  std::vector<lcdproc::Server::OwnTurn> turns_;
  LineTexts currentTemplates_{}, currentModes_{};
  bool currentSet_ = false;
  // What the display showed at the last tick: a page's id, "" for the current lines, or a
  // client's screen; another one restarts the lines from their first position.
  std::optional<std::string> showing_;
  bool installed_ = false;  // the server has our turns
  bool paused_ = false;
  std::string scratch_;
};

// A page of the window's list: a profile file chosen (a native path; kept relative when it lies
// in the settings folder), or the lines in the boxes (the page's own, named by its number).
Page PageFromProfile(const std::string& nativePath, const Profile& lines,
                     const std::string& settingsDir);
Page PageFromLines(const LineTexts& templates, const LineTexts& modes, std::size_t number);

// The window's line on the pages: the one showing with the time left in its turn, and what
// the template boxes edit. Empty without pages.
std::string PagesCaption(const PageTurns& turns, const lcdproc::Server& server, std::int64_t nowNs);

// The headless runner's start and reload: the page file read again. True when the pages show
// without the lines file, which then need not exist.
bool ReloadPages(PageTurns& pages, FileSystem& fs, const std::string& linesPath);

}  // namespace pixelune
