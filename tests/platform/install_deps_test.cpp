// scripts/install-deps.sh over a pretend system: apt-get, dpkg-query and the service tools are
// stand-ins that keep their state under a folder standing for /. A package's own scripts
// enable its services as Debian's do, and start them unless policy-rc.d forbids it, so what
// is left enabled or running afterwards is the script's doing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "helpers/temp_dir.h"
#include "platform/peer_program.h"

namespace pixelune {
namespace {

using namespace testkit;
namespace fs = std::filesystem;

// The stand-ins. $R is the pretend /. Every package with a daemon a use could bring is known
// here, so that one added to a use shows up as left enabled.
constexpr char kFakeDpkgQuery[] = R"(#!/bin/bash
pkg=${@: -1}
[ -e "$R/var/lib/dpkg/fake/$pkg" ] || exit 1
printf 'install ok installed')";

constexpr char kFakeAptGet[] = R"(#!/bin/bash
mode= pkgs=()
for a; do
  case $a in install) mode=install ;; -*|*=*) ;; *) [ "$mode" = install ] && pkgs+=("$a") ;; esac
done
for pkg in "${pkgs[@]}"; do
  mkdir -p "$R/var/lib/dpkg/fake" && touch "$R/var/lib/dpkg/fake/$pkg"
  echo "$pkg" >>"$R/installed"
  case $pkg in lcdproc|lcd4linux|mosquitto|dbus|lm-sensors) ;; *) continue ;; esac
  # What the package's maintainer scripts do: enable at boot, then start through the policy.
  mkdir -p "$R/etc/init.d" "$R/etc/rc2.d" "$R/etc/systemd/system/multi-user.target.wants"
  printf '#!/bin/sh\n' >"$R/etc/init.d/$pkg" && chmod +x "$R/etc/init.d/$pkg"
  touch "$R/etc/rc2.d/S01$pkg" "$R/etc/systemd/system/multi-user.target.wants/$pkg.service"
  if [ ! -x "$R/usr/sbin/policy-rc.d" ] || "$R/usr/sbin/policy-rc.d" "$pkg" start; then
    mkdir -p "$R/running" && touch "$R/running/$pkg"
  fi
done)";

constexpr char kFakeUpdateRcD[] = R"(#!/bin/bash
[ "$2" = disable ] && [ -e "$R/etc/rc2.d/S01$1" ] && mv "$R/etc/rc2.d/S01$1" "$R/etc/rc2.d/K01$1"
exit 0)";

constexpr char kFakeDebSystemdHelper[] = R"(#!/bin/bash
[ "$1" = disable ] && rm -f "$R/etc/systemd/system/multi-user.target.wants/$2"
exit 0)";

constexpr char kFakeSystemctl[] = R"(#!/bin/bash
[ "$1" = disable ] || exit 0
unit=${@: -1}
rm -f "$R/etc/systemd/system/multi-user.target.wants/$unit"
[ "$2" = --now ] && rm -f "$R/running/${unit%.service}"
exit 0)";

constexpr char kFakeId[] = "#!/bin/sh\necho 0\n";

struct System {
  System() {
    for (const auto& [name, body] : std::initializer_list<std::pair<const char*, const char*>>{
             {"dpkg-query", kFakeDpkgQuery},
             {"apt-get", kFakeAptGet},
             {"update-rc.d", kFakeUpdateRcD},
             {"deb-systemd-helper", kFakeDebSystemdHelper},
             {"systemctl", kFakeSystemctl},
             {"id", kFakeId}}) {
      tmp.Write(std::string("bin/") + name, body);
      fs::permissions(tmp / ("bin/" + std::string(name)), fs::perms::owner_all);
    }
    fs::create_directories(tmp / "root/usr/sbin");
  }
  fs::path Root() const { return tmp / "root"; }
  // Runs the script with these uses, or with aptArgs the stand-in apt-get alone (a package
  // installed before, by hand).
  int Run(const std::vector<std::string>& uses, const std::vector<std::string>& aptArgs = {}) {
    const std::string root = Root().string();
    const std::vector<std::string> env = {"PATH=" + (tmp / "bin").string() + ":/usr/bin:/bin",
                                          "R=" + root, "PIXELUNE_DEPS_ROOT=" + root,
                                          "HOME=" + tmp.str()};
    std::vector<std::string> args;
    std::string program = "/bin/bash";
    if (!aptArgs.empty()) {
      args = {(tmp / "bin/apt-get").string(), "install"};
      args.insert(args.end(), aptArgs.begin(), aptArgs.end());
    } else {
      args = {PIXELUNE_TEST_DATA "/../../scripts/install-deps.sh"};
      args.insert(args.end(), uses.begin(), uses.end());
    }
    PeerProgram script(program, args, tmp / "out", tmp / "err", &env);
    const int status = script.Wait(60000);
    err = script.Err();
    return status;
  }
  // Services that would start at boot or run now: "S01x", "x.service", "running x".
  std::set<std::string> Live() const {
    std::set<std::string> out;
    const auto list = [&](const fs::path& dir, const std::string& prefix, bool startLinks) {
      if (!fs::exists(dir)) return;
      for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (!startLinks || name.starts_with("S")) out.insert(prefix + name);
      }
    };
    list(Root() / "etc/rc2.d", "", true);
    list(Root() / "etc/systemd/system/multi-user.target.wants", "", false);
    list(Root() / "running", "running ", false);
    return out;
  }
  std::set<std::string> Installed() const {
    std::set<std::string> out;
    if (fs::exists(Root() / "var/lib/dpkg/fake"))
      for (const auto& e : fs::directory_iterator(Root() / "var/lib/dpkg/fake"))
        out.insert(e.path().filename().string());
    return out;
  }

  TempDir tmp;
  std::string err;
};

TEST(InstallDeps, NoUseLeavesADaemonEnabledOrRunning) {
  const struct {
    const char* name;
    std::vector<std::string> uses;
    bool systemd;
    std::vector<std::string> daemons;  // the packages with a daemon this use installs
  } cases[] = {
      {"run, the default", {}, false, {}},
      {"run", {"run"}, true, {}},
      {"test, without systemd", {"test"}, false, {"lcdproc", "mosquitto"}},
      {"test, with systemd", {"test"}, true, {"lcdproc", "mosquitto"}},
      {"run then test at once", {"run", "test"}, false, {"lcdproc", "mosquitto"}},
      {"bench", {"bench"}, false, {"lcdproc", "lcd4linux", "mosquitto"}},
      {"bench, with systemd", {"bench"}, true, {"lcdproc", "lcd4linux", "mosquitto"}},
      {"windows, with systemd", {"windows"}, true, {"lcdproc", "mosquitto"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    System sys;
    if (c.systemd) fs::create_directories(sys.Root() / "run/systemd/system");
    ASSERT_EQ(sys.Run(c.uses), 0) << sys.err;
    EXPECT_EQ(sys.Live(), std::set<std::string>{});
    const std::set<std::string> installed = sys.Installed();
    for (const std::string& daemon : c.daemons) EXPECT_EQ(installed.count(daemon), 1u) << daemon;
    // The daemons no use needs are not brought at all.
    for (const std::string other : {"dbus", "lm-sensors", "mosquitto", "lcd4linux"})
      if (std::find(c.daemons.begin(), c.daemons.end(), other) == c.daemons.end()) {
        EXPECT_EQ(installed.count(other), 0u) << other;
      }
    // Our policy-rc.d is gone once the install is over.
    EXPECT_FALSE(fs::exists(sys.Root() / "usr/sbin/policy-rc.d"));
  }
}

TEST(InstallDeps, ADaemonAlreadyThereIsStoppedByTheUseThatWantsItAndLeftAloneByTheOthers) {
  const struct {
    const char* name;
    std::vector<std::string> uses;
    bool systemd;
    std::set<std::string> live;
  } cases[] = {
      // Without systemd an init script would stop every LCDd, the tests' own among them.
      {"test, without systemd: disabled, left running", {"test"}, false, {"running lcdproc"}},
      {"test, with systemd: disabled and stopped", {"test"}, true, {}},
      {"run: a user's own LCD daemon stays as it is",
       {"run"},
       true,
       {"S01lcdproc", "lcdproc.service", "running lcdproc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    System sys;
    if (c.systemd) fs::create_directories(sys.Root() / "run/systemd/system");
    ASSERT_EQ(sys.Run({}, {"-y", "lcdproc"}), 0) << sys.err;
    ASSERT_EQ(sys.Live(),
              (std::set<std::string>{"S01lcdproc", "lcdproc.service", "running lcdproc"}));
    ASSERT_EQ(sys.Run(c.uses), 0) << sys.err;
    EXPECT_EQ(sys.Live(), c.live);
  }
}

}  // namespace
}  // namespace pixelune
