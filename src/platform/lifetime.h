// Who owns a tween, timer or callback: a node, a lifetime token held by a plain manager, or the
// whole run. Whatever an owner holds ends the moment the owner goes, not at its next step.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

namespace tw {

class Node;

// Something the frame loop runs over time (a tween, a timer) on behalf of an owner.
class Timed {
 public:
  virtual ~Timed() = default;
  // Ends it silently: it runs nothing more and lets go of its callbacks (once none of them is running).
  virtual void End() = 0;
};

// The items one owner holds, ended together when it goes.
class OwnedTime {
 public:
  OwnedTime() = default;
  OwnedTime(const OwnedTime&) = delete;
  OwnedTime& operator=(const OwnedTime&) = delete;
  void Add(const std::shared_ptr<Timed>& item);
  void EndAll();

 private:
  std::vector<std::weak_ptr<Timed>> items_;
  size_t compactAt_ = 16;  // finished items are dropped from the list when it grows past this
};

// The owner a plain (non-node) manager holds for its tweens and timers: they end when the token is
// destroyed or reset, so none of them can call into a manager that is gone.
class Lifetime {
 public:
  Lifetime() = default;
  ~Lifetime() { owned_.EndAll(); }
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  // Ends everything owned so far; the token owns new items afterwards as before.
  void Reset() { owned_.EndAll(); }

 private:
  friend class TimeOwner;
  OwnedTime owned_;
};

// The owner argument of the scheduler and of tweens that are not tied to the node they move.
class TimeOwner {
 public:
  TimeOwner(std::nullptr_t = nullptr) {}             // NOLINT: the whole run
  TimeOwner(Node* node) : node_(node) {}             // NOLINT
  TimeOwner(Lifetime& token) : lifetime_(&token) {}  // NOLINT
  Node* node() const { return node_; }
  bool none() const { return !node_ && !lifetime_; }
  // Hands the item to its owner; an owner already gone ends it at once.
  void Adopt(const std::shared_ptr<Timed>& item) const;

 private:
  Node* node_ = nullptr;
  Lifetime* lifetime_ = nullptr;
};

}  // namespace tw
