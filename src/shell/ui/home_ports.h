// The home screen as the screens and managers beneath it see it. The home screen's own classes
// derive from these, so that what lies below can find them (null while no home screen is open)
// without knowing the home screen.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/event.h"
#include "platform/scene.h"
#include "platform/scene_singleton.h"

namespace tw {

// The pager of home pages with its tab bar.
class HomePager : public ScreenSingleton<HomePager> {
 public:
  static constexpr int32_t kShopPage = 0, kTaskPage = 1, kHomePage = 2, kBattlePage = 3, kSeasonPage = 4;
  int32_t currentIndex = 0;  // the page in view

  // True while the pager is on screen with page `index` in view.
  bool Showing(int32_t index) const { return currentIndex == index && node()->activeInHierarchy(); }
  virtual Node* Page(int32_t index) const = 0;
  virtual Node* TabNode(int32_t index) const = 0;
  // type: battle 0, quick 1, luck 2.
  virtual void MarkUnlock(int32_t type) = 0;
};

// What the modes add to the pager's pages, registered by their modules: reasons for a page's tab to
// show its red dot, the events after which the dots are drawn again, what a page does each time the
// pager settles on it, and its mode's unlock animation.
struct HomeEntries {
  struct PageEntries {
    std::vector<std::function<bool()>> redDot;
    std::vector<std::function<void()>> shown;
    std::function<void(Node* page)> unlockAnima;
  };
  std::map<int32_t, PageEntries> pages;
  std::vector<std::function<Subscription(std::function<void()> redraw)>> redrawOn;

  static HomeEntries& Get() {
    static HomeEntries entries;
    return entries;
  }
  // True when one of the page's reasons holds.
  bool RedDot(int32_t page) const {
    auto it = pages.find(page);
    if (it == pages.end()) return false;
    for (auto& reason : it->second.redDot)
      if (reason()) return true;
    return false;
  }
};

// The home page: its buttons and the help cover that the guide's finger lives on.
class HomePage : public ScreenSingleton<HomePage> {
 public:
  NodeRef helpCover;  // dims the page; the guide's pulsing finger lives on it
  NodeRef playBtn;
  NodeRef partyBtn;

  virtual void ShowHelp() = 0;
};

// A header with the wallet's coin counter, where coins paid on a screen fly to.
class WalletHeader : public Behaviour {
 public:
  NodeRef coinsText;
};

}  // namespace tw
