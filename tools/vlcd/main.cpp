// pixelune-vlcd --type T --cols 16|20 --lines 2|4 [--rom a00|a02] [--link PATH] [--timestamps]
// pixelune-vlcd --type T --cols 16|20 --lines 2|4 [--rom a00|a02] --replay FILE [--status]
// pixelune-vlcd --help | --version
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "command_line.h"
#include "output/oled.h"
#include "system_error.h"
#include "vlcd.h"

namespace pixelune::vlcd {
namespace {

constexpr const char* kProgram = "pixelune-vlcd";
// At most 25 redraws a second while bytes keep coming.
constexpr auto kRedrawInterval = std::chrono::milliseconds(40);

// Written by the signal handler and read by the loop in Live, hence volatile and sig_atomic_t. The
// handler does nothing else; the clean-up happens in Live's normal flow.
volatile sig_atomic_t g_stop = 0;
void OnStop(int) {
  g_stop = 1;
}

// Built from the registered kinds, so the usage and the --type error follow whatever is linked in.
// The separator goes only between names: with "|", two kinds a and b give a|b.
std::string TypeNames(const char* between) {
  std::string names;
  for (const ScreenKind& k : ScreenKinds()) names += (names.empty() ? "" : between) + k.name;
  return names;
}

// The text is UTF-8. Literals are split where an escape is followed by a hexadecimal digit:
// written together, \xA9 and the "e" of the next word would be read as one longer escape.
std::string UsageText() {
  const std::string types = TypeNames("|");
  return "Utilisation : pixelune-vlcd --type " + types +
         " --cols 16|20 --lines 2|4 [--rom a00|a02] [--link CHEMIN]\n"
         "                            [--timestamps]\n"
         "              pixelune-vlcd --type " +
         types +
         " --cols 16|20 --lines 2|4 [--rom a00|a02]\n"
         "                            --replay FICHIER [--status]\n"
         "              (hd44780-i2c : en plus [--wiring 0|1] [--address N])\n"
         "              (ssd1306, sh1106 : en plus [--height 64|32] [--address N], 0x3C\n"
         "               par d\xC3\xA9"
         "faut ; le texte relu est celui des lignes de Pixelune)\n"
         "              pixelune-vlcd --help | --version\n"
         "Un afficheur LCD virtuel dans le terminal.\n"
         "  En direct, il ouvre un pseudo-terminal (zarvik, crystalfontz) ou une socket\n"
         "  (hd44780, hd44780-i2c, ssd1306, sh1106) o\xC3\xB9 Pixelune \xC3\xA9"
         "crit, et dessine\n"
         "  l'afficheur jusqu'\xC3\xA0 Ctrl-C.\n"
         "  --type TYPE        le contr\xC3\xB4leur imit\xC3\xA9\n"
         "  --cols, --lines    la taille de l'afficheur\n"
         "  --rom a00|a02      (hd44780) la ROM de caract\xC3\xA8res du module : a00 japonaise,\n"
         "                     a02 europ\xC3\xA9"
         "enne ; sans elle, chaque octet est montr\xC3\xA9 tel quel\n"
         "  --link CHEMIN      fait de CHEMIN un lien vers le pseudo-terminal ou la socket :\n"
         "                     com1 (port COM 1) ou parport-378 (port parall\xC3\xA8le 0x378)\n"
         "                     dans le dossier des param\xC3\xA8tres de Pixelune, par exemple\n"
         "                     ~/.config/pixelune/com1 (programme install\xC3\xA9) ou\n"
         "                     build/release/app/com1 (dossier de compilation) ;\n"
         "                     Pixelune affiche ce dossier dans ? > \xC3\x80 propos de ;\n"
         "                     hd44780-i2c, ssd1306, sh1106 : tout chemin, nomm\xC3\xA9 en entier\n"
         "                     par i2c_bus\n"
         "  --replay FICHIER   d\xC3\xA9"
         "code un flux d'octets enregistr\xC3\xA9 (hd44780 : un journal\n"
         "                     d'\xC3\xA9"
         "critures de registres ; hd44780-i2c, ssd1306, sh1106 :\n"
         "                     les messages du bus) et affiche l'\xC3\xA9"
         "cran final\n"
         "  --status           avec --replay, ajoute la ligne d'\xC3\xA9tat\n"
         "  --timestamps       en direct, \xC3\xA9"
         "crit chaque \xC3\xA9tat en clair apr\xC3\xA8s une ligne\n"
         "                     \xC2\xAB @ SECONDES OCTETS \xC2\xBB : l'arriv\xC3\xA9"
         "e de son premier octet\n"
         "                     (horloge monotone) et les octets re\xC3\xA7us pour lui\n"
         "  --wiring 0|1       le c\xC3\xA2"
         "blage du module I2C : 0 (par d\xC3\xA9"
         "faut) P0 RS, P1 RW,\n"
         "                     P2 E, P3 r\xC3\xA9tro\xC3\xA9"
         "clairage, P4-P7 D4-D7 ; 1 P0-P3 D4-D7,\n"
         "                     P4 RS, P5 RW, P6 E, P7 r\xC3\xA9tro\xC3\xA9"
         "clairage\n"
         "  --address N        l'adresse du module I2C, 39 ou 0x27 par d\xC3\xA9"
         "faut ; les\n"
         "                     octets envoy\xC3\xA9s \xC3\xA0 une autre adresse sont "
         "refus\xC3\xA9s\n"
         "Codes de sortie : 0 arr\xC3\xAAt normal, 1 mauvais usage, 2 \xC3\xA9"
         "chec.\n";
}

// Points into the list of registered kinds and is null for an unknown name. Check refuses such
// names, which is what lets main dereference the result.
const ScreenKind* FindKind(const std::string& name) {
  for (const ScreenKind& k : ScreenKinds())
    if (k.name == name) return &k;
  return nullptr;
}

// Fills `o` from options already read, or returns the problem with them.
std::optional<std::string> Check(const cli::Options& given, Options& o) {
  // The type is settled first because later checks depend on it. On a problem, o may be partly
  // filled; main then stops without using it.
  const auto type = given.Value("--type");
  const auto cols = given.Value("--cols");
  const auto lines = given.Value("--lines");
  if (!type || !cols || !lines) return cli::Required("--type, --cols ou --lines");
  if (!FindKind(*type)) return cli::BadValue("--type", *type, TypeNames(", "));
  // Compared as text, so only these exact spellings pass and the std::stoi calls below cannot
  // throw.
  if (*cols != "16" && *cols != "20") return cli::BadValue("--cols", *cols, "16 ou 20");
  if (*lines != "2" && *lines != "4") return cli::BadValue("--lines", *lines, "2 ou 4");
  o.type = *type;
  o.columns = std::stoi(*cols);
  o.lines = std::stoi(*lines);
  o.link = given.Value("--link").value_or("");
  o.replay = given.Value("--replay").value_or("");
  o.status = given.Has("--status");
  o.timestamps = given.Has("--timestamps");
  // Without --rom, o.rom keeps the default from Options.
  if (const auto rom = given.Value("--rom")) {
    if (!IsHd44780Kind(o.type)) return cli::OnlyWith("--rom", "un type hd44780");
    if (*rom != "a00" && *rom != "a02") return cli::BadValue("--rom", *rom, "a00 ou a02");
    o.rom = *rom == "a00" ? CharacterRom::kA00 : CharacterRom::kA02;
  }
  const auto wiring = given.Value("--wiring");
  const auto address = given.Value("--address");
  if (wiring && o.type != "hd44780-i2c") return cli::OnlyWith("--wiring", "--type hd44780-i2c");
  if (address && !IsI2cKind(o.type))
    return cli::OnlyWith("--address", "--type hd44780-i2c, ssd1306 ou sh1106");
  const auto height = given.Value("--height");
  if (height && !IsOledKind(o.type)) return cli::OnlyWith("--height", "--type ssd1306 ou sh1106");
  if (height && *height != "64" && *height != "32")
    return cli::BadValue("--height", *height, "64 ou 32");
  if (height) o.height = std::stoi(*height);
  // The OLED modules sold answer at 0x3C (or 0x3D when their jumper is moved).
  if (IsOledKind(o.type)) o.address = 0x3C;
  if (wiring && *wiring != "0" && *wiring != "1")
    return cli::BadValue("--wiring", *wiring, "0 ou 1");
  if (wiring) o.wiring = std::stoi(*wiring);
  if (address) {
    // Decimal as in param.ini, or 0x27 as printed on the backpack.
    char* end = nullptr;
    // The base follows the prefix: "0x27" is read in base 16 and gives 39, and "39" in base 10
    // gives the same. Base 0 would take "027" as octal, while here it is 27.
    const bool hex = address->rfind("0x", 0) == 0 || address->rfind("0X", 0) == 0;
    const long value = std::strtol(address->c_str(), &end, hex ? 16 : 10);
    // The end pointer must have reached the terminator, which refuses "39x" and a bare "0x". A
    // number too large for long comes back as the limit of the type, so the range test refuses it.
    if (address->empty() || *end != '\0' || value < 0x03 || value > 0x77)
      return cli::BadValue("--address", *address, "une adresse de 3 \xC3\xA0 119 (0x77)");
    // Comes after the OLED default above, so an address given by the user wins.
    o.address = static_cast<int>(value);
  }
  // A link needs a live device and a replay opens none. In the same way, --status belongs to a
  // replay and --timestamps to a live run.
  if (!o.link.empty() && !o.replay.empty()) return cli::NotTogether("--link", "--replay");
  if (o.status && o.replay.empty()) return cli::OnlyWith("--status", "--replay");
  if (o.timestamps && !o.replay.empty()) return cli::NotTogether("--timestamps", "--replay");
  return std::nullopt;
}

// Shared by Replay and by the live view without a terminal, so both write a state in the same
// form. Lines and status arrive as Windows-1252 and are converted here.
void PrintPlain(std::FILE* out, const VirtualScreen& screen, bool status) {
  for (const std::string& line : screen.Lines())
    std::fprintf(out, "%s\n", DisplayText(line).c_str());
  if (status) std::fprintf(out, "%s\n", DisplayText(screen.Status()).c_str());
}

int Replay(const Options& o, const ScreenKind& kind) {
  std::ifstream in(o.replay, std::ios::binary);
  if (!in) {
    return cli::Failed(kProgram, "impossible de lire " + o.replay + " : " + SystemErrorText(errno));
  }
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  auto screen = kind.makeScreen(o);
  // The whole recording is fed at once and only the final state is printed; an empty file shows
  // the screen as it was created.
  screen->Feed(bytes);
  PrintPlain(stdout, *screen, o.status);
  return 0;
}

// The live view: redrawn in place on a terminal; elsewhere (a log, a test) each new state
// is printed in full, followed by an empty line, and with timestamps after its time.
class View {
 public:
  View(std::string title, int columns, bool timestamps)
      : title_(std::move(title)), columns_(columns), timestamps_(timestamps) {
    // Timestamps force the plain form even on a terminal, because the stamps are meant to be read
    // as a log.
    ansi_ = !timestamps_ && ::isatty(STDOUT_FILENO) == 1;
    // Hides the cursor and clears the screen once; later draws only overwrite.
    if (ansi_) std::fputs("\x1b[?25l\x1b[2J", stdout);
  }
  ~View() {
    // Gives the cursor back, so the view must be destroyed on each way out of the live loop.
    if (ansi_) std::fputs("\x1b[?25h", stdout);
    std::fflush(stdout);
  }

  // bytes: those fed since the last state; since: when the first of them came, which is
  // the stamp (a redraw waits up to kRedrawInterval after it).
  void Draw(const VirtualScreen& screen, std::size_t bytes,
            std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now()) {
    if (!ansi_) {
      if (timestamps_) {
        // Seconds and microseconds are cut from one nanosecond count: 12345678901 ns prints as
        // 12.345678. The zero padding matters, as 5 microseconds must read .000005.
        const auto ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(since.time_since_epoch()).count();
        std::fprintf(stdout, "@ %lld.%06lld %zu\n", static_cast<long long>(ns / 1'000'000'000),
                     static_cast<long long>(ns % 1'000'000'000 / 1000), bytes);
      }
      PrintPlain(stdout, screen, true);
      std::fputs("\n", stdout);
      // Output to a file or pipe is buffered in blocks, so without this a program following it
      // would see states late.
      std::fflush(stdout);
      return;
    }
    // A pixel display is drawn as its picture, already UTF-8.
    const std::vector<std::string> picture = screen.Picture();
    // A picture's width comes from the constant and not from the length of a row, since its UTF-8
    // characters take several bytes each.
    const std::size_t width =
        picture.empty() ? static_cast<std::size_t>(columns_) : static_cast<std::size_t>(kOledWidth);
    std::string edge(width + 2, '-');
    edge.front() = edge.back() = '+';
    // Starts from the top left corner and overwrites, which avoids the flicker of clearing each
    // time. Each line erases its own tail, and the last sequence erases whatever is left below.
    std::string out = "\x1b[H" + title_ + "\x1b[K\n" + edge + "\x1b[K\n";
    // The richest form available is used: the picture, then the terminal lines, then the plain
    // lines. Only the plain ones go through DisplayText; converting the first two again would
    // garble them.
    if (!picture.empty()) {
      for (const std::string& row : picture) out += "|\x1b[97;40m" + row + "\x1b[0m|\x1b[K\n";
    } else if (const auto lines = screen.TerminalLines(); !lines.empty()) {
      for (const std::string& line : lines) out += "|\x1b[30;42m" + line + "\x1b[0m|\x1b[K\n";
    } else {
      for (const std::string& line : screen.Lines())
        out += "|\x1b[30;42m" + DisplayText(line) + "\x1b[0m|\x1b[K\n";
    }
    out += edge + "\x1b[K\n" + DisplayText(screen.Status()) + "\x1b[K\n\x1b[J";
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
  }

 private:
  std::string title_;
  int columns_;
  bool timestamps_;
  bool ansi_;
};

// Points `path` at `target`, replacing an older link (one left by a killed run) but
// nothing else.
bool MakeLink(const std::string& path, const std::string& target, std::string& error) {
  struct stat st {};
  // lstat looks at the link itself and not at what it points to, so a dangling link from a killed
  // run can be replaced. A missing path makes the call fail, and the link is then simply created.
  if (::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    error = path + " existe et n'est pas un lien";
    return false;
  }
  // symlink refuses a name that exists, so the link is made under a temporary name and renamed
  // over the old one, and the path is never missing in between. The pid keeps two running programs
  // from sharing that name.
  const std::string temp = path + ".vlcd-" + std::to_string(::getpid());
  ::unlink(temp.c_str());
  if (::symlink(target.c_str(), temp.c_str()) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
    error =
        "impossible de cr\xC3\xA9"
        "er le lien " +
        path + " : " + SystemErrorText(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

// Only our own link goes: another run may have taken the name since.
void RemoveLink(const std::string& path, const std::string& target) {
  char buf[4096];
  // readlink adds no terminator, so the length it returns is what bounds the string.
  const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
  if (n > 0 && std::string(buf, static_cast<std::size_t>(n)) == target) ::unlink(path.c_str());
}

// Order matters: signals are blocked before the device and the link are made, so a stop during
// set-up waits for the first ppoll and still passes through the clean-up.
int Live(const Options& o, const ScreenKind& kind) {
  // The stop signals only get through while waiting, so none is lost between two checks.
  sigset_t stopSignals, waitMask;
  sigemptyset(&stopSignals);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopSignals, s);
  // waitMask receives the mask from before this call. The stop signals are then taken out of it,
  // in case the program was started with them blocked.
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
  if (!input) return cli::Failed(kProgram, error);
  // Serves as the link's target, and again at the end to recognise our own link.
  const std::string device = input->DevicePath();
  if (!o.link.empty() && !MakeLink(o.link, device, error)) return cli::Failed(kProgram, error);
  std::string title = "pixelune-vlcd  " + o.type + " " + std::to_string(o.columns) + "x" +
                      std::to_string(o.lines) + "  " + device;
  if (!o.link.empty()) title += " <- " + o.link;
  std::fprintf(stderr, "%s\n", title.c_str());

  auto screen = kind.makeScreen(o);
  int status = 0;
  {
    // The inner block ends the view, and so restores the cursor, before the link is removed and
    // the traffic line is printed.
    View view(title, o.columns, o.timestamps);
    // Shows the blank screen before any byte has arrived.
    view.Draw(*screen, 0);
    using Clock = std::chrono::steady_clock;
    std::size_t fed = 0;  // since the last state drawn
    Clock::time_point firstFed = Clock::now();
    auto lastDraw = Clock::now();
    bool dirty = false;
    std::vector<std::uint8_t> bytes;
    bool open = true;
    while (!g_stop && open) {
      timespec wait{};
      // With nothing to draw there is no timeout: the wait lasts until input or a signal comes.
      timespec* timeout = nullptr;
      if (dirty) {
        // Waits only for the rest of the interval: 15 ms after the last draw, 25 ms remain. A
        // negative rest becomes 0, since ppoll refuses a negative time. Only tv_nsec is set, so
        // kRedrawInterval must stay below one second.
        const auto left = kRedrawInterval - (Clock::now() - lastDraw);
        wait.tv_nsec = std::max<long>(
            0,
            static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left).count()));
        timeout = &wait;
      }
      pollfd p{input->Fd(), POLLIN, 0};
      // Installs waitMask for the wait and restores the blocked mask in one step. A stop signal
      // therefore runs OnStop here, ppoll fails with EINTR, and the loop condition sees g_stop.
      const int ready = ::ppoll(&p, 1, timeout, &waitMask);
      if (ready < 0 && errno != EINTR) {
        cli::Say(kProgram, SystemErrorText(errno));
        status = cli::kExitFailed;
        break;
      }
      // A hang-up also makes ppoll return a positive count, so Read gets the chance to report the
      // end.
      if (ready > 0) {
        bytes.clear();
        // False ends the loop after this pass; bytes delivered along with it are still fed and
        // drawn.
        open = input->Read(bytes);
        screen->Feed(bytes);
        // Only the first bytes since the last draw set the time; later ones join the same state.
        if (fed == 0 && !bytes.empty()) firstFed = Clock::now();
        fed += bytes.size();
        dirty = dirty || !bytes.empty();
      }
      // After a quiet spell the interval has already passed, so the first bytes are drawn at once;
      // a burst after that is gathered into one draw.
      if (dirty && Clock::now() - lastDraw >= kRedrawInterval) {
        // Hands over the count and resets it together, so the next bytes start a new state with
        // their own stamp.
        view.Draw(*screen, std::exchange(fed, 0), firstFed);
        lastDraw = Clock::now();
        dirty = false;
      }
    }
    // What was sent before the stop is still shown.
    bytes.clear();
    input->Read(bytes);
    screen->Feed(bytes);
    if (fed == 0 && !bytes.empty()) firstFed = Clock::now();
    fed += bytes.size();
    // Ignores the redraw interval, as no later pass would show these bytes.
    if (dirty || !bytes.empty()) view.Draw(*screen, fed, firstFed);
  }
  if (!o.link.empty()) RemoveLink(o.link, device);
  // Goes to stderr, which leaves stdout with the display states alone.
  if (const std::string traffic = screen->Traffic(); !traffic.empty())
    std::fprintf(stderr, "pixelune-vlcd: %s\n", traffic.c_str());
  return status;
}

}  // namespace
}  // namespace pixelune::vlcd

int main(int argc, char** argv) {
  using namespace pixelune::vlcd;
  namespace cli = pixelune::cli;
  // Entries marked true take a value; the last two are plain switches.
  const auto parsed = cli::Parse(argc, argv,
                                 {{"--type", true},
                                  {"--cols", true},
                                  {"--lines", true},
                                  {"--link", true},
                                  {"--replay", true},
                                  {"--wiring", true},
                                  {"--address", true},
                                  {"--height", true},
                                  {"--rom", true},
                                  {"--status"},
                                  {"--timestamps"}});
  if (const auto* problem = std::get_if<std::string>(&parsed))
    return cli::BadUse(kProgram, *problem, UsageText());
  const cli::Options& given = std::get<cli::Options>(parsed);
  // Handled before Check, so --help and --version work without the required options.
  if (auto done = cli::HelpOrVersion(given, kProgram, UsageText(), PIXELUNE_VERSION)) return *done;
  Options o;
  if (auto problem = Check(given, o)) return cli::BadUse(kProgram, *problem, UsageText());
  // Cannot be null here, because Check has already found this type.
  const ScreenKind& kind = *FindKind(o.type);
  return o.replay.empty() ? Live(o, kind) : Replay(o, kind);
}
