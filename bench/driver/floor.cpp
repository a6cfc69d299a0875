// pixelune-floor DEVICE HZ: the least any program can do to show the peers' content with the
// serial protocol: on each refresh, one wake-up, one read of /proc/meminfo and one 252-byte
// frame written to DEVICE. bench/peers.sh runs it as the floor the others are measured against.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
  if (argc != 3 || std::atoi(argv[2]) <= 0) {
    std::fputs("usage: pixelune-floor DEVICE HZ\n", stderr);
    return 1;
  }
  const long periodNs = 1'000'000'000L / std::atoi(argv[2]);
  const int meminfo = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  const int out = ::open(argv[1], O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (meminfo < 0 || out < 0) {
    std::perror("pixelune-floor");
    return 2;
  }
  termios tio{};
  if (::tcgetattr(out, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(out, TCSANOW, &tio);
  }
  char text[8192];
  unsigned char frame[252] = {};
  timespec next{};
  ::clock_gettime(CLOCK_MONOTONIC, &next);
  for (;;) {
    next.tv_nsec += periodNs;
    if (next.tv_nsec >= 1'000'000'000L) {
      next.tv_nsec -= 1'000'000'000L;
      ++next.tv_sec;
    }
    ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    if (::pread(meminfo, text, sizeof text, 0) < 0) return 2;
    frame[0] = static_cast<unsigned char>(text[0]);
    if (::write(out, frame, sizeof frame) < 0) return 2;
  }
}
