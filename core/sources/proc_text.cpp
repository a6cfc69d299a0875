/*
 * Parses the text of Linux's kernel reports on CPU, network, routes, load and uptime, and formats
 * durations and byte counts for display. The functions take text already read and keep nothing
 * between calls, so rates such as BusyPercent need two samples from the caller. The line-based
 * parsers split the text with EachLine, take columns off the front with Word and convert them
 * strictly. A line with a malformed number they need is dropped whole instead of giving a partial
 * result.
 */
#include "sources/proc_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/number_format.h"

namespace pixelune {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The next whitespace-separated word, taken off the front of `text`.
std::string_view Word(std::string_view& text) {
  // An empty word means the text is used up, and further calls go on giving empty words.
  std::size_t at = 0;
  while (at < text.size() && IsSpace(text[at])) ++at;
  std::size_t end = at;
  while (end < text.size() && !IsSpace(text[end])) ++end;
  const std::string_view word = text.substr(at, end - at);
  text.remove_prefix(end);
  return word;
}

// The whole word must be a number in range: "12kB", an empty word, an overflow and, for unsigned
// types, "-1" all give nullopt.
template <class Number>
std::optional<Number> WholeNumber(std::string_view word, int base = 10) {
  Number value{};
  const auto res = std::from_chars(word.data(), word.data() + word.size(), value, base);
  if (res.ec != std::errc() || res.ptr != word.data() + word.size()) return std::nullopt;
  return value;
}

std::optional<double> Decimal(std::string_view word) {
  double value = 0;
  const auto res = std::from_chars(word.data(), word.data() + word.size(), value);
  // from_chars also accepts "inf" and "nan", hence the test for a finite value.
  if (res.ec != std::errc() || res.ptr != word.data() + word.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// Calls f on each line of text, without its "\n".
template <class F>
void EachLine(std::string_view text, F f) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) end = text.size();
    f(text.substr(0, end));
    // A last line without "\n" ends at the text's end, where removing one more character would be
    // undefined.
    text.remove_prefix(end == text.size() ? end : end + 1);
  }
}

// A sum that saturates: hostile counters cannot wrap it into a small total.
std::uint64_t Add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

// Stops before the CPU numbers of absurd machines allocate the whole text's worth.
constexpr std::size_t kMaxCpus = 8192;

}  // namespace

ProcStat ParseProcStat(std::string_view text) {
  ProcStat stat;
  EachLine(text, [&](std::string_view line) {
    const std::string_view name = Word(line);
    if (!name.starts_with("cpu")) return;
    // Stays empty for the bare "cpu" line, which sums all processors; "cpu3" gives 3.
    std::optional<std::size_t> cpu;
    if (name.size() > 3) {
      cpu = WholeNumber<std::size_t>(name.substr(3));
      if (!cpu || *cpu >= kMaxCpus) return;
    }
    // user nice system idle iowait irq softirq steal; guest time is already in user's.
    std::uint64_t fields[8] = {};
    int read = 0;
    // A line with fewer than eight columns leaves the remaining fields zero, while a column that
    // is not a number drops the line.
    for (; read < 8; ++read) {
      const std::string_view word = Word(line);
      if (word.empty()) break;
      const auto value = WholeNumber<std::uint64_t>(word);
      if (!value) return;
      fields[read] = *value;
    }
    if (read < 4) return;  // idle is the least a kernel has ever written
    CpuTimes times;
    for (const std::uint64_t f : fields) times.total = Add(times.total, f);
    // Waiting for I/O counts as idle. Fields 100 0 50 800 50 0 0 0 give a total of 1000, 850 idle
    // and 150 busy. Both sums saturate, so idle cannot exceed the total and the subtraction cannot
    // wrap.
    const std::uint64_t idle = Add(fields[3], fields[4]);
    times.busy = times.total - idle;
    if (!cpu) {
      if (!stat.all) stat.all = times;
      return;
    }
    // Numbers skipped in the text leave empty entries, so the index stays the CPU number. If a
    // number comes twice, the first line counts.
    if (stat.cpus.size() <= *cpu) stat.cpus.resize(*cpu + 1);
    if (!stat.cpus[*cpu]) stat.cpus[*cpu] = times;
  });
  return stat;
}

double BusyPercent(const CpuTimes& before, const CpuTimes& after) {
  // Counters that went back or stood still give 0; the unsigned differences below would otherwise
  // wrap or divide by zero. From total 1000, busy 150 to total 1200, busy 200 is 50 of 200, 25
  // percent.
  if (after.total <= before.total || after.busy < before.busy) return 0;
  const double total = static_cast<double>(after.total - before.total);
  const double busy = static_cast<double>(after.busy - before.busy);
  return busy >= total ? 100.0 : 100.0 * busy / total;
}

std::optional<NetCounters> ParseNetDev(std::string_view text, std::string_view interface) {
  std::optional<NetCounters> found;
  if (interface.empty()) return found;
  EachLine(text, [&](std::string_view line) {
    if (found) return;
    // "  eth0: 123 ..." — a large first counter may follow the colon without a space.
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || Trimmed(line.substr(0, colon)) != interface) return;
    std::string_view rest = line.substr(colon + 1);
    // The receive side has eight columns, so field 0 is the bytes received and field 8 the bytes
    // sent.
    std::uint64_t fields[9] = {};
    for (std::uint64_t& f : fields) {
      const auto value = WholeNumber<std::uint64_t>(Word(rest));
      if (!value) return;
      f = *value;
    }
    found = NetCounters{fields[0], fields[8]};
  });
  return found;
}

std::vector<std::string> NetDevInterfaces(std::string_view text) {
  std::vector<std::string> names;
  EachLine(text, [&](std::string_view line) {
    // The two header lines have no colon; "lo" is no traffic anyone wants shown.
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view name = Trimmed(line.substr(0, colon));
    if (!name.empty() && name != "lo") names.emplace_back(name);
  });
  return names;
}

std::string DefaultRouteInterface(std::string_view text) {
  std::string best;
  std::uint64_t bestMetric = 0;
  bool header = true;
  EachLine(text, [&](std::string_view line) {
    if (header) {
      header = false;
      return;
    }
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
    const std::string_view iface = Word(line);
    const std::string_view destination = Word(line);
    // The columns not needed must still be taken off, or those after them would be read in their
    // place.
    Word(line);
    const auto flags = WholeNumber<std::uint32_t>(Word(line), 16);
    Word(line);
    Word(line);
    const auto metric = WholeNumber<std::uint64_t>(Word(line));
    const std::string_view mask = Word(line);
    constexpr std::uint32_t kUp = 0x1;
    // A default route has both destination and mask zero, and it counts only while its up flag is
    // set. Flags are hexadecimal: "0003" has that bit.
    if (iface.empty() || destination != "00000000" || mask != "00000000" || !flags ||
        !(*flags & kUp) || !metric)
      return;
    // The lowest metric wins, and on a tie the route listed first stays.
    if (best.empty() || *metric < bestMetric) {
      best.assign(iface);
      bestMetric = *metric;
    }
  });
  return best;
}

std::optional<std::array<double, 3>> ParseLoadAvg(std::string_view text) {
  std::array<double, 3> loads{};
  for (double& l : loads) {
    // Only the first three words are read; a missing one is empty, which Decimal refuses, so the
    // whole result is nullopt.
    const auto value = Decimal(Word(text));
    if (!value || *value < 0) return std::nullopt;
    l = *value;
  }
  return loads;
}

std::optional<double> ParseUptime(std::string_view text) {
  const auto value = Decimal(Word(text));
  if (!value || *value < 0) return std::nullopt;
  return value;
}

std::optional<std::int64_t> ParseSysfsInt(std::string_view text) {
  // The trim takes off the newline that ends a sysfs value, which WholeNumber would refuse.
  return WholeNumber<std::int64_t>(Trimmed(text));
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string UptimeText(double seconds) {
  // NaN, infinity and negative values become 0, and the cap keeps the conversion to int64 in
  // range.
  const double clamped = std::isfinite(seconds) && seconds > 0 ? std::min(seconds, 1e15) : 0;
  const auto minutes = static_cast<std::int64_t>(clamped / 60);
  char buf[40];
  // 93784 seconds are 1563 whole minutes, shown as "1j 02:03"; the seconds left over are dropped.
  std::snprintf(buf, sizeof buf, "%lldj %02lld:%02lld", static_cast<long long>(minutes / 1440),
                static_cast<long long>(minutes / 60 % 24), static_cast<long long>(minutes % 60));
  return buf;
}

std::string ByteText(double bytes, const RegionalSettings& regional) {
  static constexpr const char* kUnits[] = {" o", " Ko", " Mo", " Go", " To"};
  double value = std::isfinite(bytes) && bytes > 0 ? bytes : 0;
  std::size_t unit = 0;
  // Moves up at 1000 although a unit is 1024, so that no unit but the last shows four digits
  // before the decimals: 1000 bytes become 0.98 Ko.
  while (unit + 1 < std::size(kUnits) && value >= 1000) {
    value /= 1024;
    ++unit;
  }
  // Rounded first, so that 9.996 shows as "10" and not "10,00".
  const int decimals = unit == 0 ? 0 : value < 9.995 ? 2 : value < 99.95 ? 1 : 0;
  const double scale = std::pow(10.0, decimals);
  value = std::round(value * scale) / scale;
  return NumberText(value, regional) + kUnits[unit];
}

}  // namespace pixelune
