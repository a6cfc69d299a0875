/*
 * Reads one line of a file at fixed intervals and keeps the value or the reason it could not. Pump
 * does nothing before nextNs_, then moves that date on and calls Read, and reports whether the
 * outcome differs from the one before.
 */
#include "sources/user_file.h"

#include "common/cp1252.h"
#include "common/numbers.h"

namespace pixelune {
namespace {

constexpr std::int64_t kSecondNs = 1'000'000'000;

class FileFetcher : public UserVariableFetcher {
 public:
  FileFetcher(const UserVariable& v, FileSystem& fs)
      : path_(Cp1252ToUtf8(v.path)),
        shownPath_(v.path),
        line_(v.line),
        intervalNs_(IntervalSOf(v) * kSecondNs),
        fs_(fs) {}

  bool Pump(std::int64_t nowNs) override {
    // The date moves before the read, so a failure waits its turn too. With a 5 s interval and 100
    // s due, a call at 112 s moves it to 115 s: missed turns are skipped.
    if (nowNs < nextNs_) return false;
    while (nextNs_ <= nowNs) nextNs_ = nextNs_ == 0 ? nowNs + intervalNs_ : nextNs_ + intervalNs_;
    const FetchOutcome before = outcome_;
    Read();
    return outcome_ != before;
  }

  std::int64_t NextDueNs() const override { return nextNs_; }
  const FetchOutcome& Latest() const override { return outcome_; }

 private:
  void Read() {
    // Only as far as the line wanted: a log file can be long.
    std::string text;
    int ends = 0;
    const auto stamp = fs_.ReadPieces(path_, [&](std::string_view piece) {
      text += piece;
      for (char c : piece) ends += c == '\n' || c == '\r';
      return ends < line_ * 2 + 1 && text.size() < kMaxTextFileBytes;
    });
    if (!stamp) {
      const std::string why = fs_.ReadFailure(path_, kMaxTextFileBytes);
      outcome_ = {FetchOutcome::State::kError,
                  "impossible de lire " + shownPath_ + (why.empty() ? "" : " (" + why + ")")};
      return;
    }
    const auto line = LineOf(text, line_);
    if (!line) {
      outcome_ = {FetchOutcome::State::kError,
                  shownPath_ + (line_ == 1 ? std::string(" est vide")
                                           : " n'a pas de ligne " + IntText(line_))};
      return;
    }
    outcome_ = {FetchOutcome::State::kValue, ValueText(*line)};
  }

  std::string path_;  // as the system names it
  // Left in Windows-1252, for the messages.
  std::string shownPath_;
  int line_;
  std::int64_t intervalNs_;
  FileSystem& fs_;
  std::int64_t nextNs_ = 0;  // 0: at once
  FetchOutcome outcome_;
};

}  // namespace

std::unique_ptr<UserVariableFetcher> MakeFileFetcher(const UserVariable& v,
                                                     const UserVariableServices& services) {
  if (!services.fs) return nullptr;
  return std::make_unique<FileFetcher>(v, *services.fs);
}

}  // namespace pixelune
