#pragma once
// Small in-memory stand-ins for the platform, shared by the core tests.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/host_system.h"
#include "helpers/io_result_print.h"
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/drives.h"
#include "platform/file_system.h"
#include "platform/i2c_bus.h"
#include "platform/machine_sensors.h"
#include "platform/memory_status.h"
#include "platform/network_adapters.h"
#include "platform/port_io.h"
#include "platform/prompts.h"
#include "platform/regional_settings.h"
#include "platform/serial_port.h"
#include "platform/system_files.h"
#include "platform/tcp_socket.h"
#include "platform/window_messages.h"

namespace pixelune::testing {

class FakeFileSystem : public FileSystem {
 public:
  std::string exeDir = "/opt/pixelune/";
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> failWrites;  // path -> reason
  std::set<std::string> unreadable;               // present, but reads fail
  std::set<std::string> dirs;                     // extra folders, listed as such
  std::map<std::string, FileOwnership> owners;    // who may change a file; absent: its user

  bool portable = true;  // false: exeDir stands for the user's configuration folder

  std::string programDir;  // where the program runs from, when not in exeDir

  std::string SettingsDir() override { return exeDir; }
  bool PortableSettings() override { return portable; }
  std::string ProgramDir() override { return programDir; }
  std::optional<std::string> ReadFile(const std::string& path, std::size_t maxBytes) override {
    auto f = Whole(path);
    if (f && f->size() > maxBytes) return std::nullopt;
    return f;
  }
  std::optional<std::string> Whole(const std::string& path) const {
    if (unreadable.count(path)) return std::nullopt;
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  std::string ReadFailure(const std::string& path, std::size_t) override {
    return unreadable.count(path) ? "permission refus\xE9"
                                    "e"
                                  : "";
  }
  std::optional<std::string> ReadTail(const std::string& path, std::size_t count) override {
    auto f = Whole(path);
    if (!f) return f;
    return f->size() <= count ? *f : f->substr(f->size() - count);
  }
  // ReadPieces hands a file over in pieces this long (0: whole), and counts its calls.
  std::size_t pieceSize = 0;
  int pieceReads = 0;
  std::optional<FileStamp> ReadPieces(const std::string& path,
                                      const std::function<bool(std::string_view)>& take) override {
    ++pieceReads;
    const auto f = Whole(path);
    if (!f) return std::nullopt;
    const std::size_t step = pieceSize != 0 ? pieceSize : std::max<std::size_t>(f->size(), 1);
    for (std::size_t at = 0; at < f->size(); at += step)
      if (!take(std::string_view(*f).substr(at, step))) break;
    return Stamp(path);
  }
  // A stamp that changes with the contents, as size and time do on a real file.
  std::optional<FileStamp> Stamp(const std::string& path) override {
    const auto f = Whole(path);
    if (!f) return std::nullopt;
    return FileStamp{f->size(), static_cast<std::int64_t>(std::hash<std::string>{}(*f)), 0};
  }
  IoResult WriteFileAtomic(const std::string& path, const std::string& bytes) override {
    return WriteFile(path, bytes);
  }
  IoResult WriteFile(const std::string& path, const std::string& bytes) override {
    if (auto it = failWrites.find(path); it != failWrites.end())
      return IoResult::Failed(it->second);
    files[path] = bytes;
    return IoResult::Moved(bytes.size());
  }
  std::optional<FileOwnership> Ownership(const std::string& path) override {
    if (auto it = owners.find(path); it != owners.end()) return it->second;
    return FileSystem::Ownership(path);
  }
  bool IsFile(const std::string& path) override { return files.count(path) != 0; }
  bool EntryExists(const std::string& path) override {
    return files.count(path) != 0 || dirs.count(path) != 0;
  }
  std::vector<DirEntry> List(const std::string& dir) override {
    std::vector<DirEntry> out;
    for (const auto& [path, _] : files)
      if (path.rfind(dir, 0) == 0 && path.find('/', dir.size()) == std::string::npos)
        out.push_back({path.substr(dir.size()), false});
    for (const auto& path : dirs)
      if (path.rfind(dir, 0) == 0 && path.size() > dir.size() &&
          path.find('/', dir.size()) == std::string::npos)
        out.push_back({path.substr(dir.size()), true});
    return out;
  }
};

struct PromptRecord {
  std::string title, text;
  PromptIcon icon;
  PromptButtons buttons;
};

class FakePrompts : public Prompts {
 public:
  std::vector<PromptRecord> messages;
  std::vector<std::string> notices;
  std::vector<PromptAnswer> answers;  // consumed in order; Ok/Yes when empty
  std::vector<std::optional<std::string>> inputs, openFiles, saveFiles;
  std::vector<std::string> inputPrompts;
  std::vector<std::pair<std::string, int>> dialogs;  // filter, index

  PromptAnswer Message(const std::string& title, const std::string& text, PromptIcon icon,
                       PromptButtons buttons) override {
    messages.push_back({title, text, icon, buttons});
    if (whileOpen) whileOpen();
    if (!answers.empty()) {
      auto a = answers.front();
      answers.erase(answers.begin());
      return a;
    }
    return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Yes;
  }
  std::optional<std::string> Input(const std::string& prompt, const std::string&,
                                   const std::string&) override {
    inputPrompts.push_back(prompt);
    return Next(inputs);
  }
  std::optional<std::string> OpenFile(const std::string& filter, int index) override {
    dialogs.emplace_back(filter, index);
    return Next(openFiles);
  }
  std::optional<std::string> SaveFile(const std::string& filter, int index) override {
    dialogs.emplace_back(filter, index);
    return Next(saveFiles);
  }
  void Notice(const std::string& text) override { notices.push_back(text); }
  // Told failures are recorded as OK boxes at once, so tests read them without a loop to show
  // them; queueTold leaves them waiting for the front end, as the real prompts do.
  bool queueTold = false;
  void Tell(const std::string& title, const std::string& text, PromptIcon icon) override {
    if (queueTold)
      Prompts::Tell(title, text, icon);
    else
      Message(title, text, icon, PromptButtons::Ok);
  }
  // Runs while a box is open: a test answering late spins the event loop here.
  std::function<void()> whileOpen;

 private:
  static std::optional<std::string> Next(std::vector<std::optional<std::string>>& q) {
    if (q.empty()) return std::nullopt;
    auto v = q.front();
    q.erase(q.begin());
    return v;
  }
};

// The device COM n opens on the system the tests run on.
inline std::string SystemSerialDevice(int com) {
  return kThisSystem == HostSystem::kWindows ? "\\\\.\\COM" + std::to_string(com)
                                             : "/dev/ttyS" + std::to_string(com - 1);
}

// A serial port that records what it is given. It can take only `capacity` bytes per write
// (0 = all), take nothing while `busy` or beyond `room` (a buffer the test drains as time
// passes; -1 = unlimited), and fail from the nth write on. While `gone` (a device
// unplugged) writes fail and opening it fails.
class FakeSerialPort : public SerialPort {
 public:
  std::vector<std::uint8_t> written;
  std::vector<std::string> opened;
  bool open = false;
  std::string openError;
  std::size_t capacity = 0;
  int failFromWrite = 0;  // 1-based; 0 = never
  int writes = 0;
  bool busy = false;
  long room = -1;
  bool gone = false;
  int closes = 0;

  std::vector<std::string> reopened;
  std::string reopenError;  // what a reopen after a loss meets, when set
  int descriptor = -1;      // what the event loop would watch
  std::int64_t hold = 0;

  int WriteDescriptor() const override { return open ? descriptor : -1; }
  std::int64_t HoldNs() const override { return hold; }
  bool HungUp() const override { return open && gone; }

  IoResult Open(const std::string& path) override {
    opened.push_back(path);
    if (gone) return IoResult::Failed("No such device");
    if (!openError.empty()) return IoResult::Failed(openError);
    open = true;
    return IoResult::Moved();
  }
  IoResult Reopen(const std::string& path) override {
    reopened.push_back(path);
    if (!reopenError.empty() && !gone) return IoResult::Failed(reopenError);
    return Open(path);
  }
  void Close() override {
    if (open) ++closes;
    open = false;
  }
  bool IsOpen() const override { return open; }
  IoResult Write(const std::uint8_t* data, std::size_t size) override {
    ++writes;
    if (gone || !open) return IoResult::Failed("No such device");
    if (failFromWrite > 0 && writes >= failFromWrite) return IoResult::Failed("I/O error");
    if (busy) return IoResult::WouldBlock();
    std::size_t n = capacity == 0 ? size : std::min(size, capacity);
    if (room >= 0) {
      n = std::min(n, static_cast<std::size_t>(room));
      room -= static_cast<long>(n);
    }
    written.insert(written.end(), data, data + n);
    return n == 0 ? IoResult::WouldBlock() : IoResult::Moved(n);
  }
};

struct PortWrite {
  bool isRead;
  std::uint16_t address;
  std::uint8_t value;
  bool operator==(const PortWrite&) const = default;
};

// Registers as plain memory; every access is logged.
class FakePortIo : public PortIo {
 public:
  std::map<std::uint16_t, std::uint8_t> regs;
  std::vector<PortWrite> log;
  void WritePort(std::uint16_t a, std::uint8_t v) override {
    regs[a] = v;
    log.push_back({false, a, v});
  }
  std::uint8_t ReadPort(std::uint16_t a) override {
    log.push_back({true, a, regs[a]});
    return regs[a];
  }
  bool restarted = false;  // what the next TakeRestart says
  bool TakeRestart(std::uint16_t) override { return std::exchange(restarted, false); }
};

// A TCP connection played from a script: what the peer says waits in `incoming`, what it
// was sent piles up in `sent`.
class FakeTcpSocket : public TcpSocket {
 public:
  IoResult connectAnswer = IoResult::Moved();  // Moved, WouldBlock, or Failed with `failure`
  IoResult finishAnswer = IoResult::Moved();
  std::string failure =
      "connexion refus\xE9"
      "e";
  std::string incoming;
  bool peerClosed = false;           // once `incoming` is read
  std::size_t writeRoom = SIZE_MAX;  // bytes the next writes take, in all
  std::string sent;
  std::vector<std::pair<std::string, std::uint16_t>> connects;
  bool open = false;

  IoResult Connect(const std::string& host, std::uint16_t port) override {
    connects.emplace_back(host, port);
    sent.clear();
    return Answer(connectAnswer);
  }
  IoResult Finish() override { return Answer(finishAnswer); }
  IoResult Read(std::uint8_t* data, std::size_t size) override {
    if (!open) return IoResult::Closed();
    if (incoming.empty()) return peerClosed ? IoResult::Closed() : IoResult::WouldBlock();
    const std::size_t n = std::min(size, incoming.size());
    std::copy_n(incoming.data(), n, data);
    incoming.erase(0, n);
    return IoResult::Moved(n);
  }
  IoResult Write(const std::uint8_t* data, std::size_t size) override {
    if (!open || peerClosed) return IoResult::Failed("tube cass\xE9");
    const std::size_t n = std::min(size, writeRoom);
    writeRoom -= n;
    sent.append(reinterpret_cast<const char*>(data), n);
    return n == 0 && size > 0 ? IoResult::WouldBlock() : IoResult::Moved(n);
  }
  void Close() override { open = false; }
  int Descriptor() const override { return open ? 42 : -1; }

 private:
  IoResult Answer(const IoResult& answer) {
    if (answer.Lost()) {
      open = false;
      return IoResult::Failed(failure);
    }
    open = true;
    return answer;
  }
};

// An I2C bus whose slaves answer as told; every transfer is kept.
class FakeI2cBus : public I2cBus {
 public:
  std::string openError;              // Open fails with it when set
  std::string writeError;             // Write fails with it when set: the slave stopped answering
  std::vector<int> present = {0x27};  // the addresses that answer a probe
  std::string probeError;
  std::vector<std::pair<std::string, int>> opens;  // path, address
  std::vector<std::vector<std::uint8_t>> transfers;
  bool open = false;

  IoResult Open(const std::string& path, int address) override {
    opens.emplace_back(path, address);
    open = openError.empty();
    return open ? IoResult::Moved() : IoResult::Failed(openError);
  }
  void Close() override { open = false; }
  bool IsOpen() const override { return open; }
  IoResult Write(std::span<const std::uint8_t> bytes) override {
    if (!open) return IoResult::Failed("bus ferm\xE9");
    if (!writeError.empty()) return IoResult::Failed(writeError);
    transfers.emplace_back(bytes.begin(), bytes.end());
    return IoResult::Moved(bytes.size());
  }
  IoResult Probe(const std::string&, std::span<const int> candidates,
                 std::vector<int>& found) override {
    found.clear();
    if (!probeError.empty()) return IoResult::Failed(probeError);
    for (int a : candidates)
      if (std::find(present.begin(), present.end(), a) != present.end()) found.push_back(a);
    return IoResult::Moved();
  }
  // Every byte sent so far, as the expander saw them.
  std::string Bytes() const {
    std::string all;
    for (const auto& t : transfers) all.append(t.begin(), t.end());
    return all;
  }
};

class FakeClock : public Clock {
 public:
  std::int64_t now = 0;
  LocalDateTime local{2026, 12, 15, 13, 5, 9};
  std::vector<std::int64_t> pauses;
  std::int64_t MonotonicNs() const override { return now; }
  void Pause(std::int64_t ns) override {
    pauses.push_back(ns);
    now += ns;
  }
  mutable int nowCalls = 0;
  LocalDateTime Now() const override {
    ++nowCalls;
    return local;
  }
  // How far into `local`'s second the clock is; -1 for a clock that cannot say.
  std::int64_t nsIntoSecond = -1;
  LocalDateTime NowInSecond(std::int64_t& ns) const override {
    ns = nsIntoSecond;
    return Now();
  }
};

// Commands that answer from a script: each Start takes the next run, which ends (or not) when
// the test says. A run killed or ended is kept for the test to look at.
class FakeCommandRunner : public CommandRunner {
 public:
  struct Run {
    std::string command;
    bool over = false, killed = false;
    CommandResult result{.exitCode = 0};
  };
  std::vector<std::shared_ptr<Run>> runs;  // in the order started
  std::string refuse;                      // set: Start fails with this reason

  std::unique_ptr<CommandRun> Start(const std::string& command, std::string& why) override {
    if (!refuse.empty()) {
      why = refuse;
      return nullptr;
    }
    runs.push_back(std::make_shared<Run>(Run{command}));
    return std::make_unique<Process>(runs.back());
  }
  // The last run ends with this output, error output and exit code.
  void Finish(std::string out, std::string err = {}, int code = 0) {
    runs.back()->result = {std::move(out), std::move(err), code, 0};
    runs.back()->over = true;
  }
  int Running() const {
    int n = 0;
    for (const auto& r : runs) n += !r->over && !r->killed;
    return n;
  }

 private:
  class Process : public CommandRun {
   public:
    explicit Process(std::shared_ptr<Run> run) : run_(std::move(run)) {}
    ~Process() override {
      if (!run_->over) run_->killed = true;
    }
    void Waits(std::vector<int>& out) const override {
      if (!run_->over) out.push_back(100);
    }
    bool Pump() override { return run_->over; }
    void Kill() override {
      run_->killed = true;
      run_->over = true;
      run_->result.signal = 9;
    }
    const CommandResult& Result() const override { return run_->result; }

   private:
    std::shared_ptr<Run> run_;
  };
};

// French-style separators by default.
class FakeRegional : public RegionalSettings {
 public:
  std::string decimal = ",";
  std::string group = "\xA0";
  std::string grouping = "\3";
  std::string DecimalSeparator() const override { return decimal; }
  std::string GroupSeparator() const override { return group; }
  std::string Grouping() const override { return grouping; }
  mutable int formats = 0;  // dates and times formatted
  std::string ShortDate(const LocalDateTime& t) const override {
    ++formats;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", t.day, t.month, t.year);
    return buf;
  }
  std::string Time(const LocalDateTime& t) const override {
    ++formats;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
  }
};

class FakeMemoryStatus : public MemoryStatus {
 public:
  MemoryCounts counts;
  int queries = 0;
  MemoryCounts Query() override {
    ++queries;
    return counts;
  }
};

// Adapter addresses as the system would give them; nullopt = the list cannot be read.
class FakeNetworkAdapters : public NetworkAdapters {
 public:
  std::optional<std::vector<std::string>> addresses = std::vector<std::string>{};
  std::optional<std::vector<std::string>> FirstIpv4PerAdapter() override { return addresses; }
  bool unchanged = false;  // as a system that announces its changes, with none since
  bool Unchanged() const override { return unchanged; }
};

// The kernel's files by absolute path; a folder lists the names the paths below it start with.
class FakeSystemFiles : public SystemFiles {
 public:
  std::map<std::string, std::string> files;
  std::optional<std::string> Read(std::string_view path) override {
    const auto it = files.find(std::string(path));
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  std::vector<std::string> List(std::string_view path) override {
    const std::string prefix = std::string(path) + "/";
    std::set<std::string> names;
    for (const auto& [name, text] : files) {
      if (name.starts_with(prefix))
        names.insert(name.substr(prefix.size(), name.find('/', prefix.size()) - prefix.size()));
    }
    return {names.begin(), names.end()};
  }
};

// Volumes by mount point; a mount point without space is a volume that is not ready.
class FakeDrives : public Drives {
 public:
  std::vector<FixedVolume> volumes;
  std::map<std::string, VolumeSpace> space;
  std::vector<std::string> spaceQueries;
  std::vector<FixedVolume> FixedVolumes() override { return volumes; }
  std::optional<VolumeSpace> Space(const std::string& mountPoint) override {
    spaceQueries.push_back(mountPoint);
    auto it = space.find(mountPoint);
    if (it == space.end()) return std::nullopt;
    return it->second;
  }
};

// Windows by class name, each answering (command, argument) from a table; a message the table
// lacks gets 0, as an unknown command would. Every lookup and message is logged.
class FakeWindowMessages : public WindowMessages {
 public:
  struct Sent {
    std::string windowClass;
    int command;
    std::int64_t argument;
    bool operator==(const Sent&) const = default;
  };
  std::set<std::string> windows;
  std::map<std::pair<int, std::int64_t>, std::int64_t> answers;
  std::set<std::pair<int, std::int64_t>> unanswered;  // these time out (nullopt)
  std::set<std::string> slow;  // missed their time lately: absent, but not gone
  int ticks = 0;
  std::vector<std::string> lookups;
  std::vector<Sent> sent;
  std::function<void(int command, std::int64_t argument)> onMessage;  // runs before answering

  bool FindWindow(const std::string& windowClass) override {
    lookups.push_back(windowClass);
    return windows.count(windowClass) != 0 && slow.count(windowClass) == 0;
  }
  void BeginTick() override { ++ticks; }
  bool Slow(const std::string& windowClass) override { return slow.count(windowClass) != 0; }
  std::optional<std::int64_t> SendUserMessage(const std::string& windowClass, int command,
                                              std::int64_t argument) override {
    sent.push_back({windowClass, command, argument});
    if (!windows.count(windowClass) || slow.count(windowClass) ||
        unanswered.count({command, argument}))
      return std::nullopt;
    if (onMessage) onMessage(command, argument);
    auto it = answers.find({command, argument});
    return it == answers.end() ? 0 : it->second;
  }
};

// The machine's sensor chips as a test sets them.
class FakeMachineSensors : public MachineSensors {
 public:
  std::string Open() override {
    ++opens;
    return problem;
  }
  MachineSample Latest() override { return sample; }

  std::string problem;
  MachineSample sample;
  int opens = 0;
};

}  // namespace pixelune::testing
