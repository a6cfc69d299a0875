// pixelune-vlcd --type T --cols 16|20 --lines 2|4 [--link PATH]
// pixelune-vlcd --type T --cols 16|20 --lines 2|4 --replay FILE [--status]
// pixelune-vlcd --help | --version
// Exit codes: 0 done, 1 bad use, 2 failed run.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "vlcd.h"

namespace pixelune::vlcd {
namespace {

constexpr int kBadUse = 1;
constexpr int kFailed = 2;
constexpr auto kRedrawInterval = std::chrono::milliseconds(40);

volatile sig_atomic_t g_stop = 0;
void OnStop(int) {
  g_stop = 1;
}

std::string TypeNames() {
  std::string names;
  for (const ScreenKind& k : ScreenKinds()) names += (names.empty() ? "" : "|") + k.name;
  return names;
}

void PrintUsage(std::FILE* out) {
  const std::string types = TypeNames();
  std::fprintf(out,
               "usage: pixelune-vlcd --type %s --cols 16|20 --lines 2|4 [--link PATH]\n"
               "       pixelune-vlcd --type %s --cols 16|20 --lines 2|4 --replay FILE [--status]\n"
               "  Live: makes a pseudo-terminal (hd44780: a socket) for Pixelune to write to\n"
               "  (--link PATH makes PATH a link to it, e.g. com1 or parport-378 beside the\n"
               "  pixelune binary) and draws the display.\n"
               "  --replay decodes a captured byte file (hd44780: a register-write log) and\n"
               "  prints the final screen.\n"
               "       pixelune-vlcd --help | --version\n",
               types.c_str(), types.c_str());
}

int Usage(const std::string& problem) {
  std::fprintf(stderr, "pixelune-vlcd: %s\n", problem.c_str());
  PrintUsage(stderr);
  return kBadUse;
}

const ScreenKind* FindKind(const std::string& name) {
  for (const ScreenKind& k : ScreenKinds())
    if (k.name == name) return &k;
  return nullptr;
}

// Fills `o`, or returns the problem with the arguments.
std::optional<std::string> Parse(int argc, char** argv, Options& o) {
  bool seenType = false, seenCols = false, seenLines = false, seenLink = false, seenReplay = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--status") {
      o.status = true;
      continue;
    }
    bool* seen = arg == "--type"     ? &seenType
                 : arg == "--cols"   ? &seenCols
                 : arg == "--lines"  ? &seenLines
                 : arg == "--link"   ? &seenLink
                 : arg == "--replay" ? &seenReplay
                                     : nullptr;
    if (!seen) return "unknown argument " + arg;
    if (*seen) return arg + " given twice";
    if (i + 1 >= argc) return arg + " needs a value";
    *seen = true;
    const std::string value = argv[++i];
    if (arg == "--type") {
      if (!FindKind(value)) return "unknown type " + value;
      o.type = value;
    } else if (arg == "--cols") {
      if (value != "16" && value != "20") return "--cols must be 16 or 20";
      o.columns = std::stoi(value);
    } else if (arg == "--lines") {
      if (value != "2" && value != "4") return "--lines must be 2 or 4";
      o.lines = std::stoi(value);
    } else if (value.empty()) {
      return arg + " needs a value";
    } else if (arg == "--link") {
      o.link = value;
    } else {
      o.replay = value;
    }
  }
  if (!seenType || !seenCols || !seenLines) return "--type, --cols and --lines are required";
  if (seenLink && seenReplay) return "--link and --replay do not go together";
  if (o.status && !seenReplay) return "--status goes with --replay";
  return std::nullopt;
}

void PrintPlain(std::FILE* out, const VirtualScreen& screen, bool status) {
  for (const std::string& line : screen.Lines())
    std::fprintf(out, "%s\n", DisplayText(line).c_str());
  if (status) std::fprintf(out, "%s\n", screen.Status().c_str());
}

int Replay(const Options& o, const ScreenKind& kind) {
  std::ifstream in(o.replay, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "pixelune-vlcd: cannot read %s: %s\n", o.replay.c_str(),
                 std::strerror(errno));
    return kFailed;
  }
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  auto screen = kind.makeScreen(o);
  screen->Feed(bytes);
  PrintPlain(stdout, *screen, o.status);
  return 0;
}

// The live view: redrawn in place on a terminal; elsewhere (a log, a test) each new state
// is printed in full, followed by an empty line.
class View {
 public:
  View(std::string title, int columns) : title_(std::move(title)), columns_(columns) {
    ansi_ = ::isatty(STDOUT_FILENO) == 1;
    if (ansi_) std::fputs("\x1b[?25l\x1b[2J", stdout);
  }
  ~View() {
    if (ansi_) std::fputs("\x1b[?25h", stdout);
    std::fflush(stdout);
  }

  void Draw(const VirtualScreen& screen) {
    if (!ansi_) {
      PrintPlain(stdout, screen, true);
      std::fputs("\n", stdout);
      std::fflush(stdout);
      return;
    }
    const std::string edge = "+" + std::string(static_cast<std::size_t>(columns_), '-') + "+";
    std::string out = "\x1b[H" + title_ + "\x1b[K\n" + edge + "\x1b[K\n";
    for (const std::string& line : screen.Lines())
      out += "|\x1b[30;42m" + DisplayText(line) + "\x1b[0m|\x1b[K\n";
    out += edge + "\x1b[K\n" + screen.Status() + "\x1b[K\n\x1b[J";
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
  }

 private:
  std::string title_;
  int columns_;
  bool ansi_;
};

// Points `path` at `target`, replacing an older link (one left by a killed run) but
// nothing else.
bool MakeLink(const std::string& path, const std::string& target, std::string& error) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    error = path + " exists and is not a link";
    return false;
  }
  const std::string temp = path + ".vlcd-" + std::to_string(::getpid());
  ::unlink(temp.c_str());
  if (::symlink(target.c_str(), temp.c_str()) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
    error = "cannot make the link " + path + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

// Only our own link goes: another run may have taken the name since.
void RemoveLink(const std::string& path, const std::string& target) {
  char buf[4096];
  const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
  if (n > 0 && std::string(buf, static_cast<std::size_t>(n)) == target) ::unlink(path.c_str());
}

int Live(const Options& o, const ScreenKind& kind) {
  // The stop signals only get through while waiting, so none is lost between two checks.
  sigset_t stopSignals, waitMask;
  sigemptyset(&stopSignals);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopSignals, s);
  sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
  sigdelset(&waitMask, SIGINT);
  sigdelset(&waitMask, SIGTERM);
  sigdelset(&waitMask, SIGHUP);
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a closed output must not skip the clean-up

  std::string error;
  auto input = kind.openLive(o, error);
  if (!input) {
    std::fprintf(stderr, "pixelune-vlcd: %s\n", error.c_str());
    return kFailed;
  }
  const std::string device = input->DevicePath();
  if (!o.link.empty() && !MakeLink(o.link, device, error)) {
    std::fprintf(stderr, "pixelune-vlcd: %s\n", error.c_str());
    return kFailed;
  }
  std::string title = "pixelune-vlcd  " + o.type + " " + std::to_string(o.columns) + "x" +
                      std::to_string(o.lines) + "  " + device;
  if (!o.link.empty()) title += " <- " + o.link;
  std::fprintf(stderr, "%s\n", title.c_str());

  auto screen = kind.makeScreen(o);
  int status = 0;
  {
    View view(title, o.columns);
    view.Draw(*screen);
    using Clock = std::chrono::steady_clock;
    auto lastDraw = Clock::now();
    bool dirty = false;
    std::vector<std::uint8_t> bytes;
    bool open = true;
    while (!g_stop && open) {
      timespec wait{};
      timespec* timeout = nullptr;
      if (dirty) {
        const auto left = kRedrawInterval - (Clock::now() - lastDraw);
        wait.tv_nsec = std::max<long>(
            0,
            static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left).count()));
        timeout = &wait;
      }
      pollfd p{input->Fd(), POLLIN, 0};
      const int ready = ::ppoll(&p, 1, timeout, &waitMask);
      if (ready < 0 && errno != EINTR) {
        std::fprintf(stderr, "pixelune-vlcd: %s\n", std::strerror(errno));
        status = kFailed;
        break;
      }
      if (ready > 0) {
        bytes.clear();
        open = input->Read(bytes);
        screen->Feed(bytes);
        dirty = dirty || !bytes.empty();
      }
      if (dirty && Clock::now() - lastDraw >= kRedrawInterval) {
        view.Draw(*screen);
        lastDraw = Clock::now();
        dirty = false;
      }
    }
    // What was sent before the stop is still shown.
    bytes.clear();
    input->Read(bytes);
    screen->Feed(bytes);
    if (dirty || !bytes.empty()) view.Draw(*screen);
  }
  if (!o.link.empty()) RemoveLink(o.link, device);
  if (const std::string traffic = screen->Traffic(); !traffic.empty())
    std::fprintf(stderr, "pixelune-vlcd: %s\n", traffic.c_str());
  return status;
}

}  // namespace
}  // namespace pixelune::vlcd

int main(int argc, char** argv) {
  using namespace pixelune::vlcd;
  Options o;
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    PrintUsage(stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("pixelune-vlcd %s\n", PIXELUNE_VERSION);
    return 0;
  }
  if (auto problem = Parse(argc, argv, o)) return Usage(*problem);
  const ScreenKind& kind = *FindKind(o.type);
  return o.replay.empty() ? Live(o, kind) : Replay(o, kind);
}
