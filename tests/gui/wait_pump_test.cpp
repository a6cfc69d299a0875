// The window's one pump over a waiting part: it watches what the part asks, follows the set
// as it changes, and wakes the part only for what it asked.
#ifndef _WIN32
#include "wait_pump.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTimer>
#include <array>

#include "gui_rig.h"

namespace pixelune {
namespace {

using namespace pixelune::testing;

// Each pump drains what is ready, as a real part reads its peers.
struct Part : Waitable {
  void Waits(std::vector<DescriptorWait>& out) const override {
    out.insert(out.end(), waits.begin(), waits.end());
  }
  std::int64_t DeadlineNs() const override { return deadlineNs; }
  void Pump() override {
    ++pumps;
    deadlineNs = nextDeadlineNs;  // a deadline is one pump's, as a part's next try
    char buf[64];
    for (const DescriptorWait& w : waits)
      if (w.read) (void)!::read(w.descriptor, buf, sizeof buf);
  }
  Subscription OnWaitChanged(std::function<void()> o) override {
    return observer.Set(std::move(o));
  }
  void Set(std::vector<DescriptorWait> now, std::int64_t deadline = kNeverNs) {
    waits = std::move(now);
    deadlineNs = deadline;
    observer();
  }

  std::vector<DescriptorWait> waits;
  std::int64_t deadlineNs = kNeverNs;
  std::int64_t nextDeadlineNs = kNeverNs;
  CallbackSlot<void()> observer;
  int pumps = 0;
};

struct Pipe {
  Pipe() {
    if (::pipe2(fds.data(), O_NONBLOCK) != 0) fds = {-1, -1};
  }
  ~Pipe() {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  }
  int In() const { return fds[0]; }
  void Poke() const { (void)!::write(fds[1], "x", 1); }
  std::array<int, 2> fds;
};

void Settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(WaitPump, FollowsTheSetAsItChangesAndWakesOnlyForWhatIsWanted) {
  App();
  Pipe a, b;
  ASSERT_GE(a.In(), 0);
  ASSERT_GE(b.In(), 0);
  FakeClock clock;
  Part part;
  part.waits = {{.descriptor = a.In(), .read = true}};
  WaitPump pump(part, clock, {.name = QStringLiteral("Essai")}, nullptr);
  EXPECT_EQ(pump.objectName(), QStringLiteral("Essai"));

  a.Poke();
  EXPECT_TRUE(SpinUntil([&] { return part.pumps == 1; }));

  // The part moves to another descriptor: the old one no longer wakes it, the new one does.
  part.Set({{.descriptor = b.In(), .read = true}});
  a.Poke();
  Settle();
  EXPECT_EQ(part.pumps, 1);
  b.Poke();
  EXPECT_TRUE(SpinUntil([&] { return part.pumps == 2; }));

  // Kept in the set for neither way: its notifier stays, disabled, and comes back as it was.
  QSocketNotifier* kept = pump.Notifier(QSocketNotifier::Read);
  ASSERT_TRUE(kept);
  part.Set({{.descriptor = b.In()}});
  EXPECT_EQ(pump.Notifier(QSocketNotifier::Read), kept);
  EXPECT_FALSE(kept->isEnabled());
  b.Poke();
  Settle();
  EXPECT_EQ(part.pumps, 2);
  part.Set({{.descriptor = b.In(), .read = true}});
  EXPECT_EQ(pump.Notifier(QSocketNotifier::Read), kept);
  EXPECT_TRUE(SpinUntil([&] { return part.pumps == 3; }));  // the byte still waiting

  // Out of the set: nothing is left watching the number, which may come back for another file.
  part.Set({});
  EXPECT_EQ(pump.Notifier(QSocketNotifier::Read), nullptr);
  b.Poke();
  Settle();
  EXPECT_EQ(part.pumps, 3);
}

TEST(WaitPump, TheTimerFollowsTheDeadline) {
  App();
  FakeClock clock;
  clock.now = 5'000'000'000;
  Part part;
  WaitPump pump(part, clock, {.name = QStringLiteral("Essai"), .timerName = QStringLiteral("T")},
                nullptr);
  EXPECT_EQ(pump.Timer()->objectName(), QStringLiteral("T"));
  EXPECT_FALSE(pump.Timer()->isActive());

  part.Set({}, clock.now + 40'000'001);  // rounded up: never woken before its time
  EXPECT_TRUE(pump.Timer()->isActive());
  EXPECT_EQ(pump.Timer()->interval(), 41);
  part.Set({}, clock.now + 3'000'000'000);  // moved later
  EXPECT_EQ(pump.Timer()->interval(), 3000);
  part.Set({});
  EXPECT_FALSE(pump.Timer()->isActive());

  // A deadline already past runs at once; the next one the pump leaves is watched without
  // the part having to say so.
  part.nextDeadlineNs = clock.now + 20'000'000;
  part.Set({}, clock.now - 1);
  EXPECT_EQ(pump.Timer()->interval(), 0);
  EXPECT_TRUE(SpinUntil([&] { return part.pumps == 1; }));
  EXPECT_TRUE(pump.Timer()->isActive());
  EXPECT_EQ(pump.Timer()->interval(), 20);
}

}  // namespace
}  // namespace pixelune
#endif
