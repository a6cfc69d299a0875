// One poll over the run's waiting parts: what each offers, and which ones are pumped after.
#include "common/waitable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pixelune {
namespace {

struct Part : Waitable {
  Part(std::string called, std::string& into) : name(std::move(called)), log(into) {}
  void Waits(std::vector<DescriptorWait>& out) const override {
    out.insert(out.end(), waits.begin(), waits.end());
  }
  std::int64_t DeadlineNs() const override { return deadlineNs; }
  void Pump() override { log += name; }
  Subscription OnWaitChanged(std::function<void()>) override { return {}; }

  std::string name;
  std::string& log;
  std::vector<DescriptorWait> waits;
  std::int64_t deadlineNs = kNeverNs;
};

std::string PumpedAfter(WaitList& list, std::string& log, std::set<std::size_t> fired,
                        std::int64_t nowNs) {
  log.clear();
  list.PumpReady([&](std::size_t i) { return fired.count(i) != 0; }, nowNs);
  return log;
}

TEST(WaitList, PumpsInOrderThePartsWhoseDescriptorFiredOrWhoseDeadlineCame) {
  std::string log;
  Part a("a", log), b("b", log), c("c", log);
  a.waits = {{.descriptor = 4, .read = true}};
  b.deadlineNs = 100;
  c.waits = {{.descriptor = 5, .write = true}, {.descriptor = 6, .read = true}};
  c.deadlineNs = 300;
  WaitList list({&a, &b, &c});
  EXPECT_EQ(list.Gather(), 100);
  EXPECT_EQ(list.Waits(), (std::vector<DescriptorWait>{a.waits[0], c.waits[0], c.waits[1]}));

  const struct {
    std::set<std::size_t> fired;
    std::int64_t nowNs;
    std::string pumped;
  } cases[] = {
      {{}, 99, ""},       // nothing ready, nothing due
      {{0}, 99, "a"},     // the first part's descriptor
      {{2}, 99, "c"},     // the last part's second descriptor
      {{}, 100, "b"},     // a deadline alone, reached exactly
      {{1, 2}, 99, "c"},  // two descriptors of one part: one pump
      {{0}, 300, "abc"},  // fired and due together, in the list's order
  };
  for (const auto& k : cases)
    EXPECT_EQ(PumpedAfter(list, log, k.fired, k.nowNs), k.pumped) << k.nowNs;
}

// A part that starts watching between two polls (a connection made, a variable added) moves
// the descriptors of those after it: each still reaches its own part.
TEST(WaitList, APartThatStartsWatchingMidRunIsPolledAndTheOthersKeepTheirs) {
  std::string log;
  Part early("e", log), late("l", log);
  late.waits = {{.descriptor = 9, .read = true}};
  WaitList list({&early, &late});
  EXPECT_EQ(list.Gather(), kNeverNs);
  EXPECT_EQ(PumpedAfter(list, log, {0}, 0), "l");

  early.waits = {{.descriptor = 3, .read = true}};
  early.deadlineNs = 50;
  EXPECT_EQ(list.Gather(), 50);
  ASSERT_EQ(list.Waits().size(), 2u);
  EXPECT_EQ(list.Waits()[0].descriptor, 3);
  EXPECT_EQ(PumpedAfter(list, log, {1}, 0), "l");
  EXPECT_EQ(PumpedAfter(list, log, {0}, 0), "e");

  // And stops again: the late part's descriptor is the first once more.
  early.waits.clear();
  early.deadlineNs = kNeverNs;
  EXPECT_EQ(list.Gather(), kNeverNs);
  EXPECT_EQ(PumpedAfter(list, log, {0}, 1000), "l");
}

}  // namespace
}  // namespace pixelune
