#include "common/subscription.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "fakes/fakes.h"
#include "lcdproc/server.h"

namespace pixelune {
namespace {

// What a front end does with the server's clients' count: keeps it while it lives.
struct CountShown {
  explicit CountShown(lcdproc::Server& server, int& calls)
      : registration(server.OnClientsChanged([this, &calls](std::size_t count) {
          ++calls;
          shown = count;
        })) {}
  std::optional<std::size_t> shown;
  Subscription registration;
};

// The server outlives the one that listens to it and tells its clients' departures when it
// ends: the listener gone first is never called.
TEST(Subscription, AnOwnerGoneFirstIsNeverCalledBack) {
  testing::FakeClock clock;
  const LcdSettings settings{.C = 20, .L = 4};
  int calls = 0;
  {
    lcdproc::Server server(clock, settings);
    auto owner = std::make_unique<CountShown>(server, calls);
    const int a = server.Connect();
    EXPECT_EQ(owner->shown, 1u);
    owner.reset();
    server.Disconnect(a);
    server.Connect();  // still there at the server's end
  }
  EXPECT_EQ(calls, 1);
}

TEST(Subscription, AMovedHandleUnregistersOnceAndOnlyItsOwnCallback) {
  CallbackSlot<void(int)> slot;
  int first = 0, second = 0;
  std::optional<Subscription> moved;
  {
    Subscription original = slot.Set([&](int v) { first += v; });
    moved.emplace(std::move(original));
    EXPECT_FALSE(original.Active());  // read after the move on purpose: it must be empty
  }
  slot(1);  // the moved-from handle went and took nothing with it
  EXPECT_EQ(first, 1);

  Subscription replaced = slot.Set([&](int v) { second += v; });
  moved.reset();  // the first registration's handle cannot remove the one that replaced it
  slot(2);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);

  replaced = Subscription();
  slot(4);
  EXPECT_FALSE(slot);
  EXPECT_EQ(second, 2);
}

TEST(Subscription, AHandleOutlivingItsSourceIsHarmless) {
  auto slot = std::make_unique<CallbackSlot<void()>>();
  int calls = 0;
  Subscription s = slot->Set([&] { ++calls; });
  slot.reset();
  s.Cancel();
  EXPECT_FALSE(s.Active());
  EXPECT_EQ(calls, 0);
}

// A callback that ends its own registration, and the owner holding it, while it runs.
TEST(Subscription, ACallbackMayEndItsOwnerWhileItRuns) {
  CallbackSlot<void()> slot;
  struct Owner {
    int seen = 0;
    Subscription s;
  };
  auto owner = std::make_unique<Owner>();
  int calls = 0;
  owner->s = slot.Set([&, seen = std::make_shared<int>(7)] {
    ++calls;
    owner.reset();
    EXPECT_EQ(*seen, 7);  // the callback's own state lasts until it returns
  });
  slot();
  slot();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(owner, nullptr);
}

// One callback given to several sources, as to every display driver: one handle removes it
// from all of them.
TEST(Subscription, OneHandleForSeveralSources) {
  CallbackSlot<void()> a, b;
  int calls = 0;
  std::vector<Subscription> each;
  each.push_back(a.Set([&] { ++calls; }));
  each.push_back(b.Set([&] { ++calls; }));
  each.push_back(Subscription());  // a source with nothing to tell
  Subscription all = Subscription::All(std::move(each));
  a();
  b();
  EXPECT_EQ(calls, 2);
  all.Cancel();
  a();
  b();
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace pixelune
