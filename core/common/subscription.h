#pragma once
// Callbacks whose registrations undo themselves. Whoever registers keeps the Subscription it
// gets back as a member; when the member goes, so does the callback, so an owner that dies
// before the source can never be called back, whichever of the two ends first.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pixelune {

// Removes one registration when it goes or is cancelled; move-only, so it is undone once.
// An empty one (default, moved from, cancelled) removes nothing.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Cancel();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Cancel(); }

  void Cancel() {
    if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
  }
  bool Active() const { return static_cast<bool>(cancel_); }

  // One handle for several registrations, as for a callback given to several sources.
  static Subscription All(std::vector<Subscription> parts) {
    auto held = std::make_shared<std::vector<Subscription>>(std::move(parts));
    return Subscription([held] { held->clear(); });
  }

 private:
  std::function<void()> cancel_;
};

template <typename Signature>
class CallbackSlot;

// The one callback a source tells. Setting a new one replaces the last (whose handle then
// removes nothing); the handle outliving the slot is harmless.
template <typename... Args>
class CallbackSlot<void(Args...)> {
 public:
  using Callback = std::function<void(Args...)>;

  CallbackSlot() = default;
  // A source that is copied or moved keeps its own registration, not another source's.
  CallbackSlot(const CallbackSlot&) : CallbackSlot() {}
  CallbackSlot& operator=(const CallbackSlot&) { return *this; }

  Subscription Set(Callback callback) {
    state_->callback = callback ? std::make_shared<const Callback>(std::move(callback)) : nullptr;
    const std::uint64_t id = ++state_->lastId;
    return Subscription([weak = std::weak_ptr<State>(state_), id] {
      if (const auto state = weak.lock(); state && state->lastId == id) state->callback.reset();
    });
  }

  // Calls the callback if one is set. It may cancel itself, or end its owner, while it runs.
  void operator()(Args... args) const {
    if (const auto callback = state_->callback) (*callback)(args...);
  }
  explicit operator bool() const { return state_->callback != nullptr; }

 private:
  struct State {
    std::shared_ptr<const Callback> callback;
    std::uint64_t lastId = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace pixelune
