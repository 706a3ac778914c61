/*
 * Tracks the timed items each owner holds through weak pointers, so an owner can end them without
 * keeping them alive. Adopt routes an item to a lifetime token's list or to a node's, and EndAll
 * later ends what is left there.
 */
#include "platform/lifetime.h"

#include <algorithm>

#include "platform/scene.h"

namespace tw {

void OwnedTime::Add(const std::shared_ptr<Timed>& item) {
  if (items_.size() >= compactAt_) {
    items_.erase(std::remove_if(items_.begin(), items_.end(), [](const auto& w) { return w.expired(); }),
                 items_.end());
    // With 30 live items left, the next sweep waits until 60 entries.
    compactAt_ = std::max<size_t>(16, items_.size() * 2);
  }
  items_.push_back(item);
}

void OwnedTime::EndAll() {
  // Ending may run destructors of captured state that adds to this list: take it first.
  while (!items_.empty()) {
    auto items = std::move(items_);
    items_.clear();
    for (auto& w : items)
      if (auto item = w.lock()) item->End();
  }
}

void TimeOwner::Adopt(const std::shared_ptr<Timed>& item) const {
  if (lifetime_) {
    lifetime_->owned_.Add(item);
  } else if (node_) {
    if (node_->destroyed())
      item->End();
    else {
      if (!node_->ownedTime_) node_->ownedTime_ = std::make_unique<OwnedTime>();
      node_->ownedTime_->Add(item);
    }
  }
}

}  // namespace tw
