// Class-wide notifications: handlers are added with a token that removes them when dropped.
#pragma once
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace tw {

// Removes its handler when destroyed or reset. Move-only.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> remove) : remove_(std::move(remove)) {}
  Subscription(Subscription&& o) noexcept : remove_(std::move(o.remove_)) { o.remove_ = nullptr; }
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      Reset();
      remove_ = std::move(o.remove_);
      o.remove_ = nullptr;
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Reset(); }
  void Reset() {
    if (remove_) {
      auto r = std::move(remove_);
      remove_ = nullptr;
      r();
    }
  }
  bool Active() const { return static_cast<bool>(remove_); }

 private:
  std::function<void()> remove_;
};

// Handlers run synchronously in the order they were added. A handler may remove itself or others
// while the event is being raised; removed handlers are not called afterwards.
template <typename... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() : state_(std::make_shared<State>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  [[nodiscard]] Subscription Add(Handler handler) {
    auto slot = std::make_shared<Slot>(Slot{std::move(handler), true});
    state_->slots.push_back(slot);
    std::weak_ptr<State> weak = state_;
    std::weak_ptr<Slot> weakSlot = slot;
    return Subscription([weak, weakSlot] {
      auto state = weak.lock();
      auto s = weakSlot.lock();
      if (!state || !s) return;
      s->alive = false;
      auto& v = state->slots;
      v.erase(std::remove(v.begin(), v.end(), s), v.end());
    });
  }

  void Raise(Args... args) const {
    auto snapshot = state_->slots;  // handlers may add or remove while we walk
    for (auto& slot : snapshot) {
      if (slot->alive) slot->handler(args...);
    }
  }

  size_t HandlerCount() const { return state_->slots.size(); }
  void Clear() {
    for (auto& s : state_->slots) s->alive = false;
    state_->slots.clear();
  }

 private:
  struct Slot {
    Handler handler;
    bool alive;
  };
  struct State {
    std::vector<std::shared_ptr<Slot>> slots;
  };
  std::shared_ptr<State> state_;
};

}  // namespace tw
