#pragma once
// Readers of the kernel's own texts behind the machine's vitals, and the shapes they are shown
// in. Hand-parsed: the GUI puts the C library in the user's locale.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/regional_settings.h"

namespace pixelune {

// Jiffies a CPU spent, from one line of /proc/stat.
struct CpuTimes {
  std::uint64_t busy = 0;
  std::uint64_t total = 0;
  bool operator==(const CpuTimes&) const = default;
};

struct ProcStat {
  std::optional<CpuTimes> all;                // the "cpu" line
  std::vector<std::optional<CpuTimes>> cpus;  // "cpuN" at N; an offline CPU has no line
};
ProcStat ParseProcStat(std::string_view text);

// The busy share, 0 to 100, between two readings; 0 when the counters went back (a CPU
// brought offline and on again) or did not move.
double BusyPercent(const CpuTimes& before, const CpuTimes& after);

struct NetCounters {
  std::uint64_t received = 0;
  std::uint64_t sent = 0;
  bool operator==(const NetCounters&) const = default;
};
// The byte counters of one interface in /proc/net/dev.
std::optional<NetCounters> ParseNetDev(std::string_view text, std::string_view interface);

// The interfaces /proc/net/dev lists, in its order.
std::vector<std::string> NetDevInterfaces(std::string_view text);

// The interface of the default route with the lowest metric in /proc/net/route; empty when
// there is none.
std::string DefaultRouteInterface(std::string_view text);

// The three load averages of /proc/loadavg.
std::optional<std::array<double, 3>> ParseLoadAvg(std::string_view text);

// Seconds since boot, the first figure of /proc/uptime.
std::optional<double> ParseUptime(std::string_view text);

// A whole number at the start of a sysfs value ("45000\n"), sign allowed.
std::optional<std::int64_t> ParseSysfsInt(std::string_view text);

// The text without its surrounding spaces and line ends.
std::string_view Trimmed(std::string_view text);

// "3j 04:12": whole days, then hours and minutes.
std::string UptimeText(double seconds);

// A byte count in the largest unit (o, Ko, Mo, Go, To) that keeps it at least 1, with at most
// three significant digits below 1000: "842 Ko", "12,3 Mo", "1,25 Go".
std::string ByteText(double bytes, const RegionalSettings& regional);

}  // namespace pixelune
