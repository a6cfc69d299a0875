// Where pixelune-headless takes LCDproc clients: the machine itself unless the settings name
// every interface, and then it says so. Another loopback address (127.0.0.2) stands for a
// machine of the network.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "helpers/temp_dir.h"
#include "platform/headless_process.h"
#include "platform/lcdd_peer.h"

namespace pixelune {
namespace {

using namespace testkit;

TEST(LcdprocListen, EveryInterfaceOnlyWhenAskedForAndThenSaid) {
  const struct Case {
    const char* address;
    bool listens;     // on 127.0.0.1
    bool fromOthers;  // on 127.0.0.2
    const char* said;
  } cases[] = {
      {"", true, false, nullptr},
      {"127.0.0.1", true, false, nullptr},
      {"0.0.0.0", true, true,
       "toute machine qui joint celle-ci peut \xC3\xA9"
       "crire sur l'afficheur"},
      // Short forms that would mean every interface are not taken at their word.
      {"0", false, false, "sur 0:"},
      {"127.1", false, false, "adresse 127.1 invalide"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    TempDir tmp;
    const int port = FreePort();
    Write(tmp.path / "param.ini", kParam16x2 +
                                      "lcdproc_serveur=1\r\nlcdproc_port=" + std::to_string(port) +
                                      "\r\nlcdproc_adresse=" + c.address + "\r\n");
    Write(tmp.path / "lines.txt", Profile({"a", "0", "b", "0", "", "1", "", "1"}));
    Headless run(tmp.path, {});
    if (c.listens) {
      ASSERT_TRUE(WaitFor([&] { return Accepts(port); })) << run.Err();
    } else {
      ASSERT_TRUE(WaitFor([&] {
        return run.Err().find("Impossible d'accepter les clients LCDproc") != std::string::npos;
      })) << run.Err();
      EXPECT_FALSE(Accepts(port));
    }
    EXPECT_EQ(Accepts(port, "127.0.0.2"), c.fromOthers);
    run.Signal(SIGHUP);  // read again, same address: not said again
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0);
    const std::string err = run.Err();
    if (c.fromOthers) {
      EXPECT_EQ(LinesWith(err, c.said), 1) << err;
    } else if (c.said) {
      EXPECT_NE(err.find(c.said), std::string::npos) << err;
    }
    if (!c.fromOthers) {
      EXPECT_EQ(err.find("toutes les interfaces"), std::string::npos) << err;
    }
  }
}

}  // namespace
}  // namespace pixelune
