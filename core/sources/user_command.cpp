/*
 * Runs a command again and again and keeps its latest outcome. Pump drives everything: it collects
 * a finished run through Finish, kills one past its timeout, and starts the next when nextNs_
 * comes. Schedule sets that date after each end or failed start, while Waits and NextDueNs tell
 * the caller which descriptors and what time should bring it back to Pump.
 */
#include "sources/user_command.h"

#include <algorithm>

#include "common/cp1252.h"
#include "common/numbers.h"
#include "common/text_lines.h"

namespace pixelune {
namespace {

constexpr std::int64_t kSecondNs = 1'000'000'000;

// Falls back to the whole text when LineOf finds no first line.
std::string Quoted(std::string_view text) {
  return "\xAB " + Excerpt(ValueText(LineOf(text, 1).value_or(text))) + " \xBB";
}

class CommandFetcher : public UserVariableFetcher {
 public:
  CommandFetcher(const UserVariable& v, CommandRunner& runner)
      : command_(Cp1252ToUtf8(v.command)),
        line_(v.line),
        intervalNs_(IntervalSOf(v) * kSecondNs),
        timeoutNs_(TimeoutSOf(v) * kSecondNs),
        timeoutS_(TimeoutSOf(v)),
        runner_(runner) {}

  bool Pump(std::int64_t nowNs) override {
    lastPumpNs_ = nowNs;
    const FetchOutcome before = outcome_;
    if (run_) {
      // Asked before the clock is, so a run found finished after its limit still gives its result.
      if (run_->Pump()) {
        Finish(run_->Result());
        run_.reset();
        Schedule(nowNs);
      } else if (nowNs - startNs_ >= timeoutNs_) {
        run_->Kill();
        run_.reset();
        Fail("elle n'a pas fini en " + IntText(timeoutS_) +
             " s et a \xE9t\xE9 arr\xEAt\xE9"
             "e");
        Schedule(nowNs);
      }
    }
    if (!run_ && nowNs >= nextNs_) {
      std::string why;
      startNs_ = nowNs;
      run_ = runner_.Start(command_, why);
      if (!run_) {
        Fail(
            "elle ne peut pas \xEAtre lanc\xE9"
            "e (" +
            why + ")");
        // A failed start also waits its turn; otherwise every Pump would try again.
        Schedule(nowNs);
      }
    }
    return outcome_ != before;
  }

  void Waits(std::vector<DescriptorWait>& out) const override {
    if (!run_) return;
    fds_.clear();
    run_->Waits(fds_);
    for (int fd : fds_) out.push_back({.descriptor = fd, .read = true});
  }

  std::int64_t NextDueNs() const override {
    if (!run_) return nextNs_;
    // During a run nextNs_ is of no use: the date is the timeout or, if sooner, the poll delay
    // counted from the last Pump. A negative delay adds no date.
    std::int64_t due = startNs_ + timeoutNs_;
    if (const std::int64_t poll = run_->PollAfterNs(); poll >= 0)
      due = std::min(due, lastPumpNs_ + poll);
    return due;
  }

  const FetchOutcome& Latest() const override { return outcome_; }

 private:
  void Fail(std::string why) { outcome_ = {FetchOutcome::State::kError, std::move(why)}; }

  // The first failing test gives the message, so a signal hides the exit code, and the wanted line
  // is looked for only when all pass.
  void Finish(const CommandResult& r) {
    if (r.signal != 0)
      return Fail(
          "elle a \xE9t\xE9 arr\xEAt\xE9"
          "e par le signal " +
          IntText(r.signal));
    if (r.exitCode != 0) {
      std::string why = "elle a fini avec le code " + IntText(r.exitCode);
      if (!r.err.empty()) why += " (" + Quoted(r.err) + ")";
      return Fail(why);
    }
    if (!r.err.empty())
      return Fail(
          "elle a \xE9"
          "crit une erreur : " +
          Quoted(r.err));
    const auto line = LineOf(r.out, line_);
    if (!line)
      return Fail(line_ == 1 ? std::string("elle n'a rien \xE9"
                                           "crit")
                             : "elle n'a pas \xE9"
                               "crit de ligne " +
                                   IntText(line_));
    outcome_ = {FetchOutcome::State::kValue, ValueText(*line)};
  }

  // The next run on the grid of the first, after this one: a slow run skips its turns.
  void Schedule(std::int64_t nowNs) {
    // The first run's start becomes the grid. With a 10 s interval, a run started at 100 s and
    // ended at 125 s is followed at 130 s, not 135 s. The interval must be above zero or the loop
    // below would not end.
    if (nextNs_ == 0) nextNs_ = startNs_;
    while (nextNs_ <= nowNs) nextNs_ += intervalNs_;
  }

  std::string command_;
  int line_;
  std::int64_t intervalNs_, timeoutNs_;
  int timeoutS_;
  CommandRunner& runner_;
  std::unique_ptr<CommandRun> run_;
  std::int64_t startNs_ = 0;
  std::int64_t nextNs_ = 0;  // 0: at once
  std::int64_t lastPumpNs_ = 0;
  FetchOutcome outcome_;
  mutable std::vector<int> fds_;
};

}  // namespace

std::unique_ptr<UserVariableFetcher> MakeCommandFetcher(const UserVariable& v,
                                                        const UserVariableServices& services) {
  if (!services.commands) return nullptr;
  return std::make_unique<CommandFetcher>(v, *services.commands);
}

}  // namespace pixelune
