// The home screen's pager: full-screen pages side by side, the tab bar, the header strip, the red dots
// and the unlock marks of the modes; and the hand-over of horizontal swipes from lists inside pages.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/scene_singleton.h"
#include "shell/ui/home_ports.h"

namespace tw {

class ScrollRect;
class TaskUI;
class Tween;

// One tab of the bar: wide with its title when selected, narrow with only its icon otherwise.
class TabItem : public Behaviour {
 public:
  NodeRef myLayout;  // the node whose width the bar lays out (the tab itself unless bound)
  NodeRef icon;
  NodeRef title;
  std::string selectedSprite;  // both default to the icon's own picture
  std::string normalSprite;
  NodeRef selectedT;  // where the icon sits when selected

  void Bind(Binder& b) override;
  void Awake() override;
  void Select();
  void DisSelect();
  float width() const;
  void SetWidth(float w);
};

enum class Direction : int32_t { Horizontal = 0, Vertical = 1 };

// Beside a scroll list inside a page: a gesture across the list's own direction goes to the pager and
// the list stays still for that gesture.
class UIDragEventPass : public Behaviour {
 public:
  NodeRef Parent;  // the node of the enclosing scroll view (the pager)
  Direction m_direction = Direction::Vertical;
  Direction m_BeginDragDirection = Direction::Vertical;
  bool lockDir = false;

  void Awake() override;
  void OnBeginDrag(PointerEvent& e) override;
  void OnDrag(PointerEvent& e) override;
  void OnEndDrag(PointerEvent& e) override;

 private:
  ScrollRect* Own() const;
  ScrollRect* ParentScroll() const;
  bool Passing() const { return Parent && m_BeginDragDirection != m_direction; }
};

class HomeLayout : public HomePager {
 public:
  static HomeLayout* Find() { return SceneRegistry::Find<HomeLayout>(); }
  static constexpr const char* kTypeName = "HomeLayout";

  NodeRef scroll;       // the viewport carrying the pager's scroll view
  NodeRef layoutGroup;  // the row of pages
  // Page templates, in order: coin shop, tasks, home, battle, season.
  std::vector<std::string> pageTemplates = {"ShopPage", "TaskPage", "Home", "BattlePage", "SeasonPage"};
  NodeRef head;
  NodeRef taskRedDot;
  NodeRef battleRedDot;
  int32_t pageCount = 0;
  float pageW = 0, pageH = 0;
  float normalizedW = 0;
  static constexpr float tabItemW = 208;
  static constexpr float tabSelectItemW = 290;
  std::vector<NodeRef> tabItems;  // nodes carrying a TabItem, one per page
  NodeRef tabBar;                 // the row of tabs, scaled to the page width
  NodeRef selectBg;
  float beginX = 0;
  static constexpr const char* keyBattle = "MarkUnlock-Battle";
  static constexpr const char* keyQuick = "MarkUnlock-Quick";
  static constexpr const char* keyLuck = "MarkUnlock-Luck";
  bool unlockBattle = false, unlockQuick = false, unlockLuck = false;

  // Seconds the pager takes to settle on a page.
  static constexpr float kSnapSeconds = 0.2f;

  void Bind(Binder& b) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  // Heard from the pager's scroll view on the same node.
  void OnBeginDrag(PointerEvent& e) override;
  void OnEndDrag(PointerEvent& e) override;

  void PressToIndex(int32_t index);
  void ToIndex(int32_t index);
  // type: battle 0, quick 1, luck 2.
  void MarkUnlock(int32_t type) override;
  void RefreshRedDot();
  void CheckPassEnd();

  Node* Page(int32_t index) const override;
  Node* TabNode(int32_t index) const override;
  TaskUI* TasksPage() const;
  TabItem* Tab(int32_t index) const;
  ScrollRect* Scroll() const;
  // The pager's horizontal normalized position with page `index` in view.
  float PagePosition(int32_t index) const;
  // The swipe rule: the page a drag from normalized position `from` to `to` ends on.
  int32_t PageAfterSwipe(float from, float to) const;

 private:
  void SetUpPages();
  void FixSafeArea();
  void FixOffsetX();
  void BattleDotDismissal();
  std::weak_ptr<Tween> snap_;
  std::vector<Subscription> redraws_;
};

}  // namespace tw
