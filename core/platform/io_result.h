#pragma once
// What every platform call that moves bytes, or opens what they move through, comes back
// with. The reason is core text (Windows-1252): each platform layer converts its system's
// words where it makes the result, so no caller has to know where a reason came from.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace pixelune {

struct IoResult {
  enum class Outcome {
    kMoved,       // `bytes` moved (none for an open or a connect)
    kWouldBlock,  // nothing can move now; the same call later may
    kClosed,      // the far end closed in order: nothing more will come
    kFailed,      // the call failed, `reason` says why
  };

  Outcome outcome = Outcome::kMoved;
  std::size_t bytes = 0;
  std::string reason;

  static IoResult Moved(std::size_t count = 0) { return {Outcome::kMoved, count, {}}; }
  static IoResult WouldBlock() { return {Outcome::kWouldBlock, 0, {}}; }
  static IoResult Closed() { return {Outcome::kClosed, 0, {}}; }
  static IoResult Failed(std::string why) { return {Outcome::kFailed, 0, std::move(why)}; }

  bool Ok() const { return outcome == Outcome::kMoved; }
  bool Blocked() const { return outcome == Outcome::kWouldBlock; }
  // Closed or failed: the connection or device cannot be used any more.
  bool Lost() const { return outcome == Outcome::kClosed || outcome == Outcome::kFailed; }
  // Why the channel is lost, with the caller's own words for an orderly close.
  std::string LostReason(std::string_view whenClosed) const {
    return outcome == Outcome::kClosed ? std::string(whenClosed) : reason;
  }

  bool operator==(const IoResult&) const = default;
};

}  // namespace pixelune
