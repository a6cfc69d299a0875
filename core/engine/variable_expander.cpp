/*
 * Turns line templates holding "%%" tokens into display text. A refresh enters at ExpandVariables,
 * which rebuilds each live line from its template through ExpandInto; there one step per source
 * swaps its tokens for fresh values, all in the same string. Most steps first look for their
 * token, so a source is not queried for a value the line does not show. Because the steps run one
 * after the other, a later one also searches what earlier ones inserted. Lines of one tick share a
 * memory reading through inTick_ and tickMemory_.
 */
#include "engine/variable_expander.h"

#include <algorithm>
#include <cstdint>

#include "common/numbers.h"
#include "engine/number_format.h"
#include "sources/disks.h"
#include "sources/network.h"
#include "sources/seti.h"

namespace pixelune {
namespace {

bool Holds(std::string_view text, std::string_view token) {
  return text.find(token) != std::string_view::npos;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Start of the next numbered token at or after `from`, or npos.
std::size_t FindNumbered(std::string_view text, std::string_view token, std::size_t from) {
  for (std::size_t at = text.find(token, from); at != std::string_view::npos;
       at = text.find(token, at + 1)) {
    const std::size_t end = at + token.size();
    // A token that ends the text counts as found. Looking for "%%temp1" in "%%temp10" is refused
    // here because '0' follows, and the search goes on one character further.
    if (end >= text.size() || !IsDigit(text[end])) return at;
  }
  return std::string_view::npos;
}

std::string NumberedToken(std::string_view prefix, int n) {
  std::string token(prefix);
  token += IntText(n);
  return token;
}

// The length field is 16 bits wide, so a longer text reports 32767 instead of wrapping to a
// negative number.
std::int16_t Len(const std::string& text) {
  return static_cast<std::int16_t>(std::min<std::size_t>(text.size(), INT16_MAX));
}

}  // namespace

namespace {

// Replaces each place `find` reports, left to right; inserted values are not searched. The
// result is built in a kept buffer that then trades storage with the text: linear however
// many tokens a line holds, and no allocation once the buffers have grown.
template <class Find>
void ReplaceFound(std::string& text, std::size_t tokenSize, std::string_view value, Find find) {
  std::size_t at = find(0);
  // Leaving before the buffer is touched spares the copy when the token is absent.
  if (at == std::string::npos) return;
  thread_local std::string out;
  out.clear();
  std::size_t from = 0;
  // Positions refer to the unchanged text, which stays intact until the swap. With "a%%fan1b" and
  // the value "900", the loop appends "a" and "900", sets from to 7, and the tail "b" completes
  // "a900b".
  for (; at != std::string::npos; at = find(from)) {
    out.append(text, from, at - from);
    out += value;
    from = at + tokenSize;
  }
  out.append(text, from);
  text.swap(out);
}

}  // namespace

void ReplaceAll(std::string& text, std::string_view token, std::string_view value) {
  // An empty token would be found at every position without moving from forward, so the loop in
  // ReplaceFound would not end.
  if (token.empty()) return;
  ReplaceFound(text, token.size(), value, [&](std::size_t from) { return text.find(token, from); });
}

bool HoldsNumbered(std::string_view text, std::string_view prefix, int n) {
  return FindNumbered(text, NumberedToken(prefix, n), 0) != std::string_view::npos;
}

void ReplaceNumbered(std::string& text, std::string_view prefix, int n, std::string_view value) {
  const std::string token = NumberedToken(prefix, n);
  ReplaceFound(text, token.size(), value,
               [&](std::size_t from) { return FindNumbered(text, token, from); });
}

void VariableExpander::ExpandVariables(DisplayLines& lines, const LineTexts& templates,
                                       int lineCount) {
  // Keeps the indexes below within 0 to 3 whatever count is passed; a negative count expands
  // nothing.
  const int count = std::clamp(lineCount, 0, 4);
  inTick_ = true;
  // Without a clock the age of a reading cannot be told, so the kept one is dropped at each tick.
  // With a clock it survives and Memory() decides by its age.
  if (!sources_.clock) tickMemory_.reset();
  if (sources_.winamp) sources_.winamp->BeginTick();
  for (int i = 0; i < count; ++i) {
    DisplayLine& line = lines[static_cast<std::size_t>(i)];
    const std::string& lineTemplate = templates[static_cast<std::size_t>(i)];
    // A line that is not live, or whose template holds no "%%", keeps the text it already has; its
    // length is still refreshed below.
    if (line.live == 1 && Holds(lineTemplate, "%%")) ExpandInto(lineTemplate, line.text);
    line.length = Len(line.text);
  }
  inTick_ = false;
}

// Needs a non-null memory source, which ExpandMemory checks first. Outside a tick it queries
// directly and leaves the kept reading alone, so a lone Expand call gets current figures.
MemoryCounts VariableExpander::Memory() {
  if (!inTick_) return sources_.memory->Query();
  if (sources_.clock) {
    const std::int64_t now = sources_.clock->MonotonicNs();
    // Age counts from the last query, not the last use, so frequent ticks cannot keep a reading
    // alive. One taken at 1000 ms still serves at 1400 ms and is replaced at 1500 ms.
    if (tickMemory_ && now - tickMemoryNs_ < kMemorySampleNs) return *tickMemory_;
    tickMemoryNs_ = now;
  } else if (tickMemory_) {
    return *tickMemory_;
  }
  tickMemory_ = sources_.memory->Query();
  return *tickMemory_;
}

std::string VariableExpander::Expand(const std::string& lineTemplate) {
  std::string text;
  ExpandInto(lineTemplate, text);
  return text;
}

void VariableExpander::ExpandInto(const std::string& lineTemplate, std::string& text) {
  // Starts again from the template each time, since the previous expansion has already lost its
  // tokens.
  text = lineTemplate;
  if (Holds(text, "%%mem")) ExpandMemory(text);
  ExpandSensors(text);
  ExpandDisks(text);
  if (sources_.network && Holds(text, "%%ipext"))
    ReplaceAll(text, "%%ipext", sources_.network->ExternalIpText());
  // Both sources are needed: the clock gives the instant, the regional settings its written form.
  // If either is null the two tokens stay as typed.
  if (sources_.clock && sources_.regional && (Holds(text, "%%date") || Holds(text, "%%time"))) {
    // One reading of the clock per line: the date and the time of one line never straddle
    // midnight.
    const LocalDateTime now = sources_.clock->Now();
    if (Holds(text, "%%date"))
      ReplaceAll(text, "%%date", date_.For(now, [&] { return sources_.regional->ShortDate(now); }));
    if (Holds(text, "%%time"))
      ReplaceAll(text, "%%time", time_.For(now, [&] { return sources_.regional->Time(now); }));
  }
  // The shared prefix is tested first, so a line without it costs one search instead of three.
  // Each figure is then read only if its own token is there.
  if (sources_.seti && Holds(text, "%%seti")) {
    if (Holds(text, "%%seti_progress"))
      ReplaceAll(text, "%%seti_progress", IntText(sources_.seti->SetiProgress()));
    if (Holds(text, "%%seti_cache"))
      ReplaceAll(text, "%%seti_cache", IntText(sources_.seti->SetiCachedUnits()));
    if (Holds(text, "%%seti_fini"))
      ReplaceAll(text, "%%seti_fini", IntText(sources_.seti->SetiDoneUnits()));
  }
  // Runs last, so a track title that happens to contain "%%time" is shown as it is and not
  // expanded.
  ExpandWinamp(text);
}

void VariableExpander::ExpandMemory(std::string& text) {
  if (!sources_.memory || !sources_.regional) return;
  // One query serves every memory token of the line (and of the tick).
  const MemoryCounts m = Memory();
  // Bytes to units of 1048576: 17179869184 bytes become 16384, which RegionalNumber then writes
  // with two decimals.
  const auto mib = [](std::uint64_t bytes) { return static_cast<double>(bytes) / 1048576.0; };
  // Used never wraps round when the available count is read ahead of the total.
  const auto used = [](std::uint64_t total, std::uint64_t avail) {
    return total > avail ? total - avail : 0;
  };
  const struct {
    const char* token;
    std::uint64_t bytes;
  } table[] = {
      {"%%mem_t", m.totalPhys},
      {"%%mem_u", used(m.totalPhys, m.availPhys)},
      {"%%mem_l", m.availPhys},
      {"%%memp_t", m.totalPageFile},
      {"%%memp_u", used(m.totalPageFile, m.availPageFile)},
      {"%%memp_l", m.availPageFile},
  };
  // The row index also picks the slot in memoryTexts_, whose six entries match the six rows.
  // Adding a row means enlarging that array, and two rows must not share a slot or they would
  // overwrite each other's kept text.
  for (std::size_t i = 0; i < std::size(table); ++i) {
    const auto& row = table[i];
    if (!Holds(text, row.token)) continue;
    ReplaceAll(text, row.token, memoryTexts_[i].For(row.bytes, [&] {
      return RegionalNumber(mib(row.bytes), *sources_.regional);
    }));
  }
}

// ExpandSensors spells its tokens out itself, so a name changed here must be changed there too. A
// value outside the enumeration gives an empty name.
std::string_view MbmTokenName(MbmKind kind) {
  switch (kind) {
    case MbmKind::Temp:
      return "temp";
    case MbmKind::Volt:
      return "volt";
    case MbmKind::Fan:
      return "fan";
    case MbmKind::Freq:
      return "frq";
    case MbmKind::Charge:
      return "charge";
  }
  return {};
}

void VariableExpander::ExpandSensors(std::string& text) {
  SensorValues* sensors = sources_.sensors;
  if (!sensors || !sources_.regional || !sensors->MbmPresent()) return;
  const struct {
    const char* prefix;
    MbmKind kind;
    int last;
  } numbered[] = {
      {"%%temp", MbmKind::Temp, 10}, {"%%volt", MbmKind::Volt, 7}, {"%%fan", MbmKind::Fan, 7}};
  for (const auto& group : numbered) {
    for (int n = 1; n <= group.last; ++n) {
      // Asking first means a sensor is read only when the line shows it.
      if (!HoldsNumbered(text, group.prefix, n)) continue;
      ReplaceNumbered(text, group.prefix, n,
                      NumberText(sensors->MbmSensorValue(n, group.kind), *sources_.regional));
    }
  }
  // These two kinds have no number and are replaced wherever they occur, so a digit typed after
  // the token simply follows the value.
  if (Holds(text, "%%frq"))
    ReplaceAll(text, "%%frq",
               NumberText(sensors->MbmSensorValue(1, MbmKind::Freq), *sources_.regional));
  if (Holds(text, "%%charge"))
    ReplaceAll(text, "%%charge",
               NumberText(sensors->MbmSensorValue(1, MbmKind::Charge), *sources_.regional));
}

void VariableExpander::ExpandDisks(std::string& text) {
  DiskSource* disks = sources_.disks;
  if (!disks) return;
  using SizeFn = std::string (DiskSource::*)(const std::string&);
  const struct {
    const char* prefix;
    SizeFn size;
  } kinds[] = {{"%%_f", &DiskSource::DiskFreeGb},
               {"%%_u", &DiskSource::DiskUsedGb},
               {"%%_t", &DiskSource::DiskTotalGb}};
  for (const auto& kind : kinds) {
    if (!Holds(text, kind.prefix)) continue;
    for (const std::string& entry : driveEntries_) {
      // An empty entry has no first character to serve as a letter.
      if (entry.empty()) continue;
      std::string token = kind.prefix;
      // The token is the prefix plus the lowered first character, so an entry giving 'c' answers
      // to "%%_fc". The search is case-sensitive. The size query receives the whole entry, not
      // just the letter.
      token += LowerCp1252(entry[0]);
      // Only drives named in the line are asked: a query per listed drive would cost a
      // filesystem call each tick for nothing shown.
      if (Holds(text, token)) ReplaceAll(text, token, (disks->*kind.size)(entry));
    }
  }
}

void VariableExpander::ExpandWinamp(std::string& text) {
  WinampValues* winamp = sources_.winamp;
  if (!winamp || !Holds(text, "%%winamp")) return;
  // Has to precede the Value calls below, which use the tags of the latest load.
  winamp->LoadWinampTrackInfo();
  const struct {
    const char* token;
    WinampField field;
  } table[] = {
      {"%%winamp_total", WinampField::PlaylistLength},
      {"%%winamp_position", WinampField::PlaylistPosition},
      {"%%winamp_sample", WinampField::SampleRate},
      {"%%winamp_bit", WinampField::Bitrate},
      {"%%winamp_t_total", WinampField::TotalTime},
      {"%%winamp_t_ecoule", WinampField::ElapsedTime},
      {"%%winamp_t_restant", WinampField::RemainingTime},
      {"%%winamp_titre", WinampField::Title},
      {"%%winamp_artiste", WinampField::Artist},
      {"%%winamp_album", WinampField::Album},
      {"%%winamp_annee", WinampField::Year},
      {"%%winamp_genre", WinampField::Genre},
      {"%%winamp_comment", WinampField::Comment},
      {"%%winamp_s_total", WinampField::TotalSeconds},
      {"%%winamp_s_ecoule", WinampField::ElapsedSeconds},
      {"%%winamp_s_restant", WinampField::RemainingSeconds},
  };
  for (const auto& row : table)
    if (Holds(text, row.token)) ReplaceAll(text, row.token, winamp->Value(row.field));
}

}  // namespace pixelune
