#pragma once
// Runs a piece of a test in a forked child, for steps that change the process for good (its
// mount or network namespace), and hands back the report the child wrote. By convention a
// report "skip: why" means the machine cannot run the case.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace pixelune {

inline std::string ReportFromChild(const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "skip: no pipe";
  const pid_t pid = ::fork();
  if (pid < 0) return "skip: no fork";
  if (pid == 0) {
    ::close(fds[0]);
    const std::string report = body();
    const ssize_t written = ::write(fds[1], report.data(), report.size());
    ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
  }
  ::close(fds[1]);
  std::string report;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
    report.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return report;
}

}  // namespace pixelune
