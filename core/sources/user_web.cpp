/*
 * Polls a web address and keeps the latest result in outcome_, either a value or an error text.
 * Pump drives it: while a request runs it only collects, and otherwise it starts the next request
 * once its slot has come. Evaluate turns the collected answer into the new outcome. Waits and
 * NextDueNs tell the loop what to wake on: the client's descriptor while a request runs, the clock
 * otherwise.
 */
#include "sources/user_web.h"

#include "common/cp1252.h"
#include "common/json_field.h"
#include "common/numbers.h"
#include "sources/user_password.h"

namespace pixelune {
namespace {

constexpr std::int64_t kSecondNs = 1'000'000'000;

class WebFetcher : public UserVariableFetcher {
 public:
  WebFetcher(const UserVariable& v, HttpClient& http, FileSystem* fs)
      : def_(v), intervalNs_(IntervalSOf(v) * kSecondNs), http_(http), fs_(fs) {}
  // The client is held by reference and must outlive the fetcher, which cancels its running
  // request here.
  ~WebFetcher() override {
    if (pending_) http_.Cancel(pending_);
  }

  // True only when the outcome differs from the one before the call, so an identical answer
  // reports no change.
  bool Pump(std::int64_t nowNs) override {
    const FetchOutcome before = outcome_;
    if (pending_) {
      auto answer = http_.Collect(pending_);
      if (!answer) return false;
      pending_ = 0;
      outcome_ = Evaluate(*answer);
      return outcome_ != before;
    }
    // Missed slots are skipped, not caught up: with a 10 s interval and a slot due at 13 s, a call
    // at 35 s moves it to 43 s. The interval must be above zero for the loop to end.
    if (nowNs < nextNs_) return false;
    while (nextNs_ <= nowNs) nextNs_ = nextNs_ == 0 ? nowNs + intervalNs_ : nextNs_ + intervalNs_;
    HttpRequest request{.url = Cp1252ToUtf8(def_.url), .timeoutMs = TimeoutSOf(def_) * 1000};
    if (!def_.user.empty()) {
      request.user = Cp1252ToUtf8(def_.user);
      // Read again at each request: a file put right takes effect without a restart.
      if (!def_.passwordFile.empty()) {
        std::string why = fs_ ? ReadUserPassword(*fs_, def_.passwordFile, request.password)
                              : "aucun dossier de param\xE8tres";
        // The slot is already spent, so the file is tried again one interval later.
        if (!why.empty()) {
          outcome_ = {FetchOutcome::State::kError, std::move(why)};
          return outcome_ != before;
        }
      }
    }
    pending_ = http_.Start(request);
    return false;
  }

  void Waits(std::vector<DescriptorWait>& out) const override {
    if (pending_) out.push_back({.descriptor = http_.Descriptor(), .read = true});
  }
  // While a request runs, its answer (or the client's own timeout) wakes the loop.
  std::int64_t NextDueNs() const override { return pending_ ? kNeverNs : nextNs_; }
  const FetchOutcome& Latest() const override { return outcome_; }

 private:
  FetchOutcome Evaluate(const HttpAnswer& answer) const {
    using State = FetchOutcome::State;
    // Checked before the status, which means nothing when the transfer failed.
    if (!answer.error.empty()) return {State::kError, Utf8ToCp1252(answer.error)};
    if (answer.status < 200 || answer.status > 299)
      return {State::kError, "le serveur a r\xE9pondu " + IntText(answer.status)};
    if (!def_.field.empty()) {
      std::string error;
      const auto value = JsonField(answer.body, def_.field, error);
      if (!value) return {State::kError, error};
      return {State::kValue, ValueText(Cp1252ToUtf8(*value))};
    }
    const auto line = LineOf(answer.body, def_.line);
    if (!line)
      return {State::kError, def_.line == 1
                                 ? std::string("la r\xE9ponse est vide")
                                 : "la r\xE9ponse n'a pas de ligne " + IntText(def_.line)};
    return {State::kValue, ValueText(*line)};
  }

  const UserVariable def_;
  const std::int64_t intervalNs_;
  HttpClient& http_;
  FileSystem* fs_;
  HttpClient::Id pending_ = 0;
  std::int64_t nextNs_ = 0;  // 0: at once
  FetchOutcome outcome_;
};

}  // namespace

std::unique_ptr<UserVariableFetcher> MakeWebFetcher(const UserVariable& v,
                                                    const UserVariableServices& services) {
  if (!services.http) return nullptr;
  return std::make_unique<WebFetcher>(v, *services.http, services.fs);
}

}  // namespace pixelune
