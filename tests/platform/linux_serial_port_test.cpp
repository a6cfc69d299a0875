/*
 * Drives the serial port through real kernel objects: pseudo-terminals whose master end plays the
 * display, plain files, symbolic links, and paths that must be refused. Bytes written through the
 * port are compared with what the master end reads or what the file holds afterwards. The longest
 * test puts the same port beneath the channel and the engine, with a clock moved by hand, while
 * the device vanishes and returns behind one link. The last tests check the French wording of
 * permission and system errors. Reasons given by the port are expected in Windows-1252 bytes,
 * while the error text functions are compared with accented source text.
 */
#include "linux_serial_port.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/display_lines.h"
#include "fakes/engine_rig.h"
#include "fakes/fakes.h"
#include "helpers/io_result_print.h"
#include "helpers/temp_dir.h"
#include "linux_file_system.h"
#include "output/serial_channel.h"
#include "output/serial_decoder.h"
#include "platform/pty.h"
#include "system_error.h"

namespace pixelune {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Hands everything to the port, as the channel's pump would over time.
bool WriteAll(LinuxSerialPort& port, const std::vector<std::uint8_t>& bytes, Pty* drain = nullptr,
              std::vector<std::uint8_t>* drained = nullptr) {
  // A write may take only part of the bytes, so the next one starts at `done`. The spin limit
  // turns a port that never accepts the rest into a false result instead of an endless loop.
  std::size_t done = 0;
  for (int spins = 0; done < bytes.size() && spins < 100000; ++spins) {
    const IoResult r = port.Write(bytes.data() + done, bytes.size() - done);
    if (r.Lost()) return false;
    done += r.bytes;
    // Reading between writes makes room in the pseudo-terminal. `drained` is dereferenced whenever
    // `drain` is set, so a caller passes both or neither.
    if (drain) {
      auto got = drain->Read(bytes.size(), 1);
      drained->insert(drained->end(), got.begin(), got.end());
    }
  }
  return done == bytes.size();
}

TEST(LinuxSerialPort, RawNineSixHundredEightNOneOnAPseudoTerminal) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  LinuxSerialPort port;
  ASSERT_EQ(port.Open(pty.Slave()), IoResult::Moved());
  termios tio{};
  // Asks the port's own descriptor, so these are the settings in force after Open and not the ones
  // it meant to apply.
  ASSERT_EQ(::tcgetattr(port.Fd(), &tio), 0);
  EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B9600));
  // CSIZE covers several bits, so the masked field is compared with CS8 as a whole; a plain bit
  // test could accept another size.
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);

  // Every byte value arrives unchanged: no LF to CR LF, no stripping, no flow control bytes.
  std::vector<std::uint8_t> all;
  // The 256 values include line feed, carriage return, XON (0x11) and XOFF (0x13), which a
  // terminal left in its usual mode would translate or act upon.
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  std::vector<std::uint8_t> got;
  ASSERT_TRUE(WriteAll(port, all, &pty, &got));
  // WriteAll has already collected part of the stream, so only the difference is asked for here.
  auto rest = pty.Read(all.size() - got.size());
  got.insert(got.end(), rest.begin(), rest.end());
  EXPECT_EQ(got, all);
}

TEST(LinuxSerialPort, ReaderThatStopsMakesWritesWaitNotBlockOrFail) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  LinuxSerialPort port;
  ASSERT_EQ(port.Open(pty.Slave()), IoResult::Moved());
  const std::vector<std::uint8_t> block(1024, 'x');
  std::size_t total = 0;
  bool sawBusy = false;
  // Nobody reads the master end, so the kernel's buffer must fill up. The loop gives up after 4096
  // blocks of 1024 bytes, 4 MiB, and a Write that blocked would hang the test here.
  for (int i = 0; i < 4096 && !sawBusy; ++i) {
    const IoResult r = port.Write(block.data(), block.size());
    ASSERT_FALSE(r.Lost()) << r.reason;
    sawBusy = r.Blocked();
    // A busy write may still have taken some bytes; the total serves only the failure message.
    total += r.bytes;
  }
  EXPECT_TRUE(sawBusy) << "took " << total << " bytes without ever saying busy";
}

// A pseudo-terminal has no line speed: a whole 4 x 20 frame goes in one write, with no
// call-back asked for, instead of being paced out in slices as on a real port.
TEST(LinuxSerialPort, PseudoTerminalTakesAWholeFrameAtOnce) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  LinuxSerialPort port;
  ASSERT_EQ(port.Open(pty.Slave()), IoResult::Moved());
  std::vector<std::uint8_t> frame(252);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i);
  for (int round = 0; round < 3; ++round) {
    // The count must be the full 252: a partial write would compare unequal. Reading the frame
    // back in each round empties the pseudo-terminal before the next.
    EXPECT_EQ(port.Write(frame.data(), frame.size()), IoResult::Moved(252));
    EXPECT_EQ(port.HoldNs(), 0);
    EXPECT_EQ(pty.Read(frame.size()), frame);
  }
}

TEST(LinuxSerialPort, VanishedDeviceFailsTheWrite) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  LinuxSerialPort port;
  ASSERT_EQ(port.Open(pty.Slave()), IoResult::Moved());
  // With the master end closed, a write to the slave fails with an input/output error, although
  // the descriptor itself is still open.
  pty.CloseMaster();
  const std::uint8_t b = 0x01;
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, the "e"
  // after \xE9 would become part of the escape.
  EXPECT_EQ(port.Write(&b, 1), IoResult::Failed("erreur d'entr\xE9"
                                                "e-sortie"));
}

TEST(LinuxSerialPort, SecondWriterIsRefused) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  LinuxSerialPort first, second;
  ASSERT_EQ(first.Open(pty.Slave()), IoResult::Moved());
  // Both ports live in one process, so the refusal has to hold there too and not just between
  // programs.
  EXPECT_EQ(second.Open(pty.Slave()),
            IoResult::Failed("d\xE9j\xE0 utilis\xE9 par un autre programme"));
  EXPECT_FALSE(second.IsOpen());
  // Closing the first port gives up its claim, and the same device then opens for the second.
  first.Close();
  EXPECT_EQ(second.Open(pty.Slave()), IoResult::Moved());
}

TEST(LinuxSerialPort, WhatCannotBeOpened) {
  TempDir tmp;
  LinuxSerialPort port;
  // Folder() is joined to the name directly, so it ends with a separator. /dev/null is a character
  // device like a serial port, but not a terminal.
  const std::pair<std::string, std::string> cases[] = {
      {tmp.Folder() + "missing", "fichier ou dossier absent"},
      {tmp.Folder(), "c'est un dossier"},
      {"/dev/null", "ce n'est pas un port s\xE9rie"},
  };
  for (const auto& [path, reason] : cases) {
    EXPECT_EQ(port.Open(path), IoResult::Failed(reason)) << path;
    EXPECT_FALSE(port.IsOpen()) << path;
  }
}

TEST(SerialDevicePath, ADanglingComLinkIsUsedNotTheRealPort) {
  TempDir tmp;
  // The link's target is never created. A lookup that followed the link would find nothing and
  // fall back to the machine's own port.
  fs::create_symlink(tmp.Folder() + "gone-pty", tmp.Folder() + "com1");
  LinuxFileSystem files(tmp.Folder());
  EXPECT_EQ(SerialDevicePath(files, 1), tmp.Folder() + "com1");
  // COM numbers start at 1 and the ttyS devices at 0, so COM 2 without a link gives /dev/ttyS1.
  EXPECT_EQ(SerialDevicePath(files, 2), "/dev/ttyS1");
  LinuxSerialPort port;
  EXPECT_EQ(port.Open(SerialDevicePath(files, 1)), IoResult::Failed("fichier ou dossier absent"));
}

TEST(LinuxSerialPort, RegularFileCapturesTheStream) {
  TempDir tmp;
  const std::string path = tmp.Folder() + "com1";
  // The temporary stream closes at the end of this statement, so "old" is in the file before the
  // port opens it.
  std::ofstream(path) << "old";
  LinuxSerialPort port;
  ASSERT_EQ(port.Open(path), IoResult::Moved());
  ASSERT_TRUE(WriteAll(port, {0x01, 0x1E, 0x01, 'A'}));
  port.Close();
  // Opening again must append: 3 old bytes, 4 from the first session and 2 from the second make 9.
  ASSERT_EQ(port.Open(path), IoResult::Moved());
  ASSERT_TRUE(WriteAll(port, {0x1E, 0x01}));
  port.Close();
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // The literal is split before the "A", which would otherwise be read as a hex digit and turn
  // \x01A into one byte.
  EXPECT_EQ(bytes, std::string("old\x01\x1E\x01"
                               "A\x1E\x01"));
}

// The whole path: a "com1" link beside the executable to a pseudo-terminal, the refresh
// cycle, the device pulled out, and a new one behind the same link.
TEST(LinuxSerialPort, ChannelFollowsTheComLinkThroughALostDevice) {
  TempDir tmp;
  // Held by pointer so that the test can destroy the device halfway through and put another in its
  // place.
  auto pty = std::make_unique<Pty>();
  ASSERT_TRUE(pty->Ok());
  const fs::path link = tmp.path / "com1";
  fs::create_symlink(pty->Slave(), link);

  BasicEngineRig<LinuxSerialPort, LinuxFileSystem> r(
      {.TypeLCD = kZarvik, .COM = 1, .C = 16, .L = 2}, tmp.Folder());

  r.serial.Open(r.settings);
  ASSERT_TRUE(r.serial.IsOpen()) << (r.prompts.messages.empty() ? "" : r.prompts.messages[0].text);
  EXPECT_EQ(r.serial.Device(), link.string());
  r.engine.ApplyLines({"M\xE9moire", "libre", "", ""}, {"1", "1", "1", "1"});
  r.engine.RefreshTick();
  // Pumps for at most 50 rounds of 2 ms, since the output need not leave in one go.
  for (int i = 0; i < 50 && r.serial.HasPending(); ++i) {
    ::usleep(2000);
    r.serial.Pump();
  }
  SerialDecoder lcd(kZarvikController, 16, 2);
  lcd.Feed(pty->Read(102));
  // Lines arrive padded to the 16 columns: 7 letters and 9 blanks, then 5 letters and 11 blanks.
  EXPECT_EQ(lcd.Lines(), (std::vector<std::string>{"M\xE9moire         ", "libre           "}));

  pty.reset();  // unplugged
  r.engine.RefreshTick();
  r.serial.Pump();
  EXPECT_EQ(r.serial.State(), SerialChannel::Link::kLost);
  // The preview keeps the text although the link is lost.
  EXPECT_EQ(r.writer.Preview(), "M\xE9moire         \r\nlibre           ");

  pty = std::make_unique<Pty>();  // plugged in again, behind the same name
  ASSERT_TRUE(pty->Ok());
  // The new device may have another name, so the link is made afresh; create_symlink fails on an
  // existing name, hence the removal first.
  fs::remove(link);
  fs::create_symlink(pty->Slave(), link);
  // Moves the clock by exactly one retry interval, which makes the next Pump reopen the device
  // without any real waiting.
  r.clock.now += SerialChannel::kRetryIntervalNs;
  r.serial.Pump();
  ASSERT_TRUE(r.serial.IsOpen());
  r.engine.Lines()[1].text = "retour";
  r.engine.Lines()[1].length = 6;
  r.engine.RefreshTick();
  for (int i = 0; i < 50 && r.serial.HasPending(); ++i) {
    ::usleep(2000);
    r.serial.Pump();
  }
  // A fresh decoder knows nothing of the first session, so the text it shows must have come
  // through the new device.
  SerialDecoder again(kZarvikController, 16, 2);
  again.Feed(pty->Read(102));
  EXPECT_EQ(again.Lines()[1], "retour          ");
  EXPECT_TRUE(r.prompts.messages.empty());
}

// Joining the port's group is advised only where the group is the one meant for such ports and
// may write; otherwise the owner and mode say who may open it.
TEST(SystemErrorText, PermissionAdvisesTheGroupOnlyWhereItHelps) {
  const std::string join =
      "permission refusée ; le port est ouvert aux membres du groupe dialout : sudo adduser "
      "$USER dialout, puis reconnectez-vous";
  const std::string owner =
      " : ouvrez-le sous ce compte, ou demandez à son propriétaire de vous en donner l'accès";
  // The modes carry the file type: 020000 marks a character device, and 020640 is printed as 0640.
  // A group digit of 6 or 2 includes writing, 4 only reading.
  const struct {
    DeviceAccess access;
    std::string expected;
  } cases[] = {
      {{"root", "dialout", 020660}, join},
      {{"root", "root", 020600},
       "permission refusée ; /dev/pts/7 appartient à root (groupe root, mode 0600)" + owner},
      {{"ana", "tty", 020620},
       "permission refusée ; /dev/pts/7 appartient à ana (groupe tty, mode 0620)" + owner},
      {{"root", "dialout", 020640},
       "permission refusée ; /dev/pts/7 appartient à root (groupe dialout, mode 0640)" + owner},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PermissionAdvice("/dev/pts/7", c.access, "dialout"), c.expected) << c.access.group;
  // Looked at on the device itself.
  TempDir tmp;
  const std::string device = tmp.Folder() + "ttyX";
  std::ofstream(device) << "";
  ::chmod(device.c_str(), 0600);
  // The user and group running the test must be listed in the system's databases; otherwise the
  // lookup gives null and the assertion stops the test.
  const struct passwd* me = ::getpwuid(::geteuid());
  const struct group* mine = ::getgrgid(::getegid());
  ASSERT_TRUE(me && mine);
  EXPECT_EQ(PermissionText(device, "dialout"), "permission refusée ; " + device + " appartient à " +
                                                   me->pw_name + " (groupe " + mine->gr_name +
                                                   ", mode 0600)" + owner);
  // With no file to look at, the text falls back to the group advice.
  EXPECT_EQ(PermissionText(tmp.Folder() + "gone", "dialout"),
            "permission refusée ; le port est ouvert aux membres du groupe dialout : sudo "
            "adduser $USER dialout, puis reconnectez-vous");
}

// Every cause a file, a device, a port or a socket can give is said in French; nothing falls
// through to the library's English.
TEST(SystemErrorText, EveryCauseOfAFileAPortOrASocketIsSaidInFrench) {
  // These pin the exact wording; the longer list below only checks that a French text exists.
  const struct Case {
    int err;
    const char* text;
  } named[] = {
      {ENOSPC, "disque plein"},
      {EROFS, "système de fichiers en lecture seule"},
      {EOPNOTSUPP, "non pris en charge"},
      {ECONNRESET, "connexion coupée par l'autre bout"},
      {EADDRNOTAVAIL, "adresse absente de cette machine"},
      {EPIPE, "connexion fermée par l'autre bout"},
      {EHOSTUNREACH, "machine injoignable"},
      {EAGAIN, "ressource momentanément indisponible"},
  };
  for (const Case& c : named) EXPECT_EQ(SystemErrorText(c.err), c.text) << c.err;
  const int causes[] = {
      // files
      ENOENT, EISDIR, ENOTDIR, ENOTEMPTY, EEXIST, ENAMETOOLONG, ELOOP, EMLINK, EXDEV, EFBIG,
      EOVERFLOW, ENOSPC, EDQUOT, EROFS, ESTALE, EUCLEAN, ENOLCK, EDEADLK, ESPIPE, ENODATA, EILSEQ,
      EMFILE, ENFILE, EACCES, EPERM, ETXTBSY, EBUSY,
      // devices and ports
      ENXIO, ENODEV, EREMOTEIO, ENOMEDIUM, EMEDIUMTYPE, EIO, ECOMM, ENOLINK, EBADF, EINVAL, ERANGE,
      EFAULT, ENOSYS, ENOTTY,
      // sockets
      EADDRINUSE, EAFNOSUPPORT, EPROTONOSUPPORT, ESOCKTNOSUPPORT, EPFNOSUPPORT, ENOPROTOOPT,
      ECONNREFUSED, ECONNRESET, ECONNABORTED, EPIPE, ESHUTDOWN, ENOTCONN, EISCONN, EINPROGRESS,
      EALREADY, EADDRNOTAVAIL, EDESTADDRREQ, ENETUNREACH, ENETDOWN, ENETRESET, EHOSTUNREACH,
      EHOSTDOWN, ENONET, ETIMEDOUT, EMSGSIZE, ENOBUFS, EPROTO, EPROTOTYPE, EBADMSG, ENOTSOCK,
      ETOOMANYREFS,
      // any call
      EAGAIN, EINTR, ENOMEM, ECANCELED};
  for (int err : causes) {
    const std::string text = SystemErrorText(err);
    // "erreur système" opens the fallback text, so finding it means the cause has no wording of
    // its own.
    EXPECT_EQ(text.find("erreur système"), std::string::npos) << err << ": " << text;
    EXPECT_EQ(text.find(std::strerror(err)), std::string::npos) << err << ": " << text;
  }
  // Anything else: its number and symbol, still no English.
  EXPECT_EQ(SystemErrorText(EHWPOISON),
            "erreur système " + std::to_string(EHWPOISON) + " (EHWPOISON)");
  // A number without a symbol gives the number alone.
  EXPECT_EQ(SystemErrorText(100000), "erreur système 100000");
}

}  // namespace
}  // namespace pixelune
