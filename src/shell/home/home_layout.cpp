// Home screen pager.
#include "shell/home/home_layout.h"

#include <algorithm>
#include <cmath>

#include "core/game_manager.h"
#include "platform/device.h"
#include "platform/scroll_rect.h"
#include "platform/settings_store.h"
#include "platform/templates.h"
#include "platform/tween.h"
#include "player/common_util.h"
#include "player/game_user_data.h"
#include "player/task_manager.h"
#include "services/event_manager.h"
#include "shell/home/task_ui.h"
#include "shell/ui/ui_util.h"

namespace tw {

// ---- TabItem ------------------------------------------------------------------------------------

void TabItem::Bind(Binder& b) {
  // May be absent from the template; Awake then uses the tab's own node as the one to widen.
  b.Optional("myLayout", myLayout);
  b("icon", icon);
  b("title", title);
  b("selectedT", selectedT);
}

void TabItem::Awake() {
  if (!myLayout) myLayout = nodeRef();
  if (Node* i = icon.get(); i && i->picture) {
    // Read before any Select or DisSelect swaps the picture, so that an unset name falls back to
    // the picture the template came with.
    if (normalSprite.empty()) normalSprite = i->picture->sprite;
    if (selectedSprite.empty()) selectedSprite = i->picture->sprite;
  }
}

// Zero when the layout node is gone, which ToIndex then does not take for a wide tab.
float TabItem::width() const { return myLayout ? myLayout->size.x : 0.f; }

void TabItem::SetWidth(float w) {
  if (Node* l = myLayout.get()) l->size.x = w;
}

void TabItem::Select() {
  Node* i = icon.get();
  if (!i) return;
  if (i->picture) i->picture->sprite = selectedSprite;
  // Quick taps can start a move while the last one is still running; without this two tweens would
  // pull the icon to different places.
  TweenEngine::KillAll(i);
  // The marker's own position is used as the icon's local target, so both must be placed in the
  // same parent frame.
  if (Node* t = selectedT.get()) Tweens::LocalMove(i, t->position, 0.3f);
  if (Node* t = title.get()) t->SetActive(true);
}

void TabItem::DisSelect() {
  Node* i = icon.get();
  if (!i) return;
  if (i->picture) i->picture->sprite = normalSprite;
  TweenEngine::KillAll(i);
  // The icon's resting place is its local origin, so a template has to centre the narrow tab's
  // icon there.
  Tweens::LocalMove(i, {0, 0}, 0.3f);
  // Every tab keeps its label, so a player can read where each one leads.
  if (Node* t = title.get()) t->SetActive(true);
}

// ---- UIDragEventPass ----------------------------------------------------------------------------

ScrollRect* UIDragEventPass::Own() const { return node()->GetBehaviour<ScrollRect>(); }

ScrollRect* UIDragEventPass::ParentScroll() const {
  return Parent ? Parent->GetBehaviour<ScrollRect>() : nullptr;
}

void UIDragEventPass::Awake() {
  // The search starts at the parent, so the list's own scroll view is not found, and it stops at
  // the nearest enclosing one.
  for (Node* n = node()->parent(); n; n = n->parent())
    if (n->GetBehaviour<ScrollRect>()) {
      Parent = NodeRef(n);
      break;
    }
  ScrollRect* own = Own();
  // Read once: a list that changes direction later keeps the old value here. One that scrolls both
  // ways counts as horizontal.
  m_direction = own && own->horizontal ? Direction::Horizontal : Direction::Vertical;
}

void UIDragEventPass::OnBeginDrag(PointerEvent& e) {
  if (!Parent) return;
  // The first movement settles the direction for the whole gesture. A delta of (12, 5) is
  // horizontal; a tie such as (5, 5) counts as vertical.
  m_BeginDragDirection =
      std::fabs(e.delta.x) > std::fabs(e.delta.y) ? Direction::Horizontal : Direction::Vertical;
  // A gesture along the list's own direction ends here and stays with the list.
  if (!Passing()) return;
  // Locked before the list takes the gesture, so it never moves at all.
  lockDir = true;
  // Switched off for this gesture only; OnEndDrag switches it back on, and lockDir remembers that
  // it has to.
  if (ScrollRect* own = Own()) own->scrollEnabled = false;
  if (ScrollRect* p = ParentScroll()) p->OnBeginDrag(e);
}

void UIDragEventPass::OnDrag(PointerEvent& e) {
  if (!Passing()) return;
  // OnBeginDrag has normally set the lock already; this takes it for a drag that arrives without
  // one.
  if (!lockDir) {
    lockDir = true;
    if (ScrollRect* own = Own()) own->scrollEnabled = false;
  }
  if (ScrollRect* p = ParentScroll()) p->OnDrag(e);
}

void UIDragEventPass::OnEndDrag(PointerEvent& e) {
  // The pager hears the end first, so it can choose its page, and then the list is released.
  if (Passing())
    if (ScrollRect* p = ParentScroll()) p->OnEndDrag(e);
  // Tested on lockDir and not on Passing, so the list gets its scrolling back even if the pager's
  // node went away during the drag.
  if (lockDir)
    if (ScrollRect* own = Own()) own->scrollEnabled = true;
  lockDir = false;
}

// ---- HomeLayout ---------------------------------------------------------------------------------

void HomeLayout::Bind(Binder& b) {
  b("layoutGroup", layoutGroup);
  b("head", head);
  b("taskRedDot", taskRedDot);
  b("battleRedDot", battleRedDot);
  b("tabBar", tabBar);
  b("selectBg", selectBg);
}

void HomeLayout::Awake() {
  // An instance that fails to register builds no pages. Its scroll stays null, so Scroll returns
  // null and the drag handlers leave the page alone.
  if (!RegisterSingleton()) return;
  SetUpPages();
  FixOffsetX();
}

void HomeLayout::SetUpPages() {
  Node* group = layoutGroup.get();
  for (const std::string& name : pageTemplates) {
    // A page that cannot be built leaves an empty one: the pages after it keep their index.
    if (!Templates::Instantiate(name, group)) group->CreateChild(name);
  }
  // Counted from the row itself, so any children the group already had are pages too.
  pageCount = static_cast<int32_t>(group->childCount());
  // Integer division opens the middle page: 5 / 2 = 2, which is "Home" in the default templates.
  currentIndex = pageCount / 2;

  if (Node* bar = tabBar.get())
    for (auto& c : bar->children())
      if (c->GetBehaviour<TabItem>()) {
        // Numbered by tabs found, not by position among the bar's children, so a background or
        // divider in the bar does not shift the indices. Tab i must stand for page i.
        int32_t index = static_cast<int32_t>(tabItems.size());
        tabItems.emplace_back(c.get());
        if (c->button) c->button->AddListener([this, index] { PressToIndex(index); });
      }

  // Screen pixels divided by this factor give canvas units: 1080 pixels at a factor of 1.5 make a
  // page 720 wide.
  float s = UIUtil::GetScaleFactor("Canvas");
  Scene* sc = node()->scene();
  Vec2 screen = sc ? sc->screenSize() : Vec2{720, 1280};
  pageW = screen.x / s;
  pageH = screen.y / s;
  // The distance the row can scroll, which is its width less the one page in view: five pages of
  // 720 give 2880. PagePosition and PageAfterSwipe convert with it, and it is 0 for a single page.
  normalizedW = pageW * static_cast<float>(pageCount - 1);

  // Anchor and pivot are both on the left edge, so at position 0 the first page fills the view and
  // the row grows to the right.
  group->anchorMin = group->anchorMax = {0, 0.5f};
  group->pivot = {0, 0.5f};
  group->position = {0, 0};
  group->size = {pageW * static_cast<float>(pageCount), pageH};
  // Starts from the template's layout when there is one, so that settings not overwritten below
  // are kept.
  LayoutGroup grid = group->layout.value_or(LayoutGroup{});
  grid.kind = LayoutKind::Grid;
  grid.constraintCount = std::max(1, pageCount);
  grid.childAlignH = HAlign::Left;
  grid.gridSpacing = {};
  grid.cellSize = {pageW, pageH};
  group->layout = grid;
  // Has to follow the assignment above: FixSafeArea writes into the group's layout without testing
  // that it exists, and it uses pageH.
  FixSafeArea();

  // The tab widths are the bar's own units; the whole bar is scaled to the page width.
  if (Node* bar = tabBar.get(); bar && bar->parent() && !tabItems.empty()) {
    // One tab is wide and the others narrow: with five tabs 208 * 4 + 290 = 1122, so a page of 720
    // scales the bar by about 0.64. The sum stays the same whichever tab is selected.
    float barW = tabItemW * static_cast<float>(tabItems.size() - 1) + tabSelectItemW;
    float k = pageW / barW;
    bar->parent()->scale = {k, k};
    bar->parent()->size.x = barW;
  }

  auto* sr = node()->AddBehaviour<ScrollRect>(true, false);
  sr->content = layoutGroup;
  // Settling on a page is the work of the tween in FixOffsetX; a coasting scroll view would
  // compete with it.
  sr->inertia = false;
  // Scroll() finds the pager through this reference, so it must be set before Awake goes on to
  // FixOffsetX.
  scroll = nodeRef();
}

void HomeLayout::FixSafeArea() {
  float diffPx = Device::Screen().height - Device::SafeArea().height;
  if (diffPx <= 0) return;
  // The safe area is in screen pixels, the pages in canvas units.
  float s = UIUtil::GetScaleFactor("Canvas");
  // With 120 pixels lost at a factor of 1.5 this is 80 units: the header grows by 80, and the
  // pages start 80 lower and are 80 shorter, so they still end at the same bottom edge.
  float diff = diffPx / s;
  if (Node* h = head.get()) h->size.y += diff;
  Node* group = layoutGroup.get();
  group->layout->paddingTop = std::trunc(diff);
  group->layout->cellSize = {pageW, pageH - diff};
}

void HomeLayout::Start() {
  if (Node* group = layoutGroup.get()) {
    // Runs in Start, after Awake has built the pages. Lists added to a page later are not covered
    // and need their own UIDragEventPass.
    std::vector<Node*> lists;
    std::function<void(Node*)> walk = [&](Node* n) {
      if (n->GetBehaviour<ScrollRect>()) lists.push_back(n);
      for (auto& c : n->children()) walk(c.get());
    };
    walk(group);
    for (Node* n : lists)
      if (!n->GetBehaviour<UIDragEventPass>()) n->AddBehaviour<UIDragEventPass>();
  }
  // The marks come from storage, so an unlock the player has not yet looked at still shows after a
  // restart. They are read before the first RefreshRedDot, which depends on them.
  unlockBattle = CommonUtil::GetPlayerPrefsBool(keyBattle, false);
  unlockLuck = CommonUtil::GetPlayerPrefsBool(keyLuck, false);
  unlockQuick = CommonUtil::GetPlayerPrefsBool(keyQuick, false);
  RefreshRedDot();
  Listen(TaskManager::OnRefreshUI, [this] { RefreshRedDot(); });
  Listen(GameUserData::OnTrophyUpdated, [this] { RefreshRedDot(); });
  // The subscriptions are kept in a member so that they last as long as the pager does.
  for (auto& on : HomeEntries::Get().redrawOn) redraws_.push_back(on([this] { RefreshRedDot(); }));
  // A level reached can open the free plays of a mode.
  Listen(GameManager::OnMaxLevelChange, [this] { RefreshRedDot(); });
}

void HomeLayout::OnDestroy() {
  // The snap's completion callback holds a plain pointer to this object, so the tween must not
  // outlive it.
  if (auto t = snap_.lock()) t->Kill();
  UnregisterSingleton();
}

Node* HomeLayout::TabNode(int32_t index) const {
  TabItem* tab = Tab(index);
  return tab ? tab->node() : nullptr;
}

TaskUI* HomeLayout::TasksPage() const {
  Node* page = Page(1);
  // Null as well when the tasks template could not be built and an empty node stands in its place.
  return page ? page->GetBehaviour<TaskUI>() : nullptr;
}

Node* HomeLayout::Page(int32_t index) const {
  Node* group = layoutGroup.get();
  // A negative index is refused first, as the cast would turn it into a huge one.
  return group && index >= 0 ? group->child(static_cast<size_t>(index)) : nullptr;
}

TabItem* HomeLayout::Tab(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(tabItems.size())) return nullptr;
  Node* n = tabItems[static_cast<size_t>(index)].get();
  return n ? n->GetBehaviour<TabItem>() : nullptr;
}

ScrollRect* HomeLayout::Scroll() const { return scroll ? scroll->GetBehaviour<ScrollRect>() : nullptr; }

float HomeLayout::PagePosition(int32_t index) const {
  // Runs from 0 for the first page to 1 for the last: page 2 of five gives 720 * 2 / 2880 = 0.5. A
  // single page has nowhere to scroll and gives 0.
  return normalizedW > 0 ? pageW * static_cast<float>(index) / normalizedW : 0.f;
}

int32_t HomeLayout::PageAfterSwipe(float from, float to) const {
  // Positions come back from the content's geometry with float noise: a drag of exactly a sixth
  // must still snap back.
  constexpr float kNoise = 1e-3f;
  // The drag must pass a sixth of a page. With pages of 720 that is 120 units: from 0.5 to 0.53 is
  // about 86, so the page stays, while 0.55 is 144 and turns it.
  if (std::fabs(to - from) * normalizedW <= pageW / 6 + kNoise) return currentIndex;
  // However long the drag, it moves one page at most, and it stops at the first and last pages.
  return to > from ? std::min(currentIndex + 1, pageCount - 1) : std::max(currentIndex - 1, 0);
}

void HomeLayout::OnBeginDrag(PointerEvent&) {
  // The finger takes over from a snap still under way.
  if (auto t = snap_.lock()) t->Kill();
  // Read after the snap is stopped, so the swipe is measured from where the finger caught the row,
  // which may be between two pages.
  if (ScrollRect* sr = Scroll()) beginX = sr->horizontalNormalizedPosition();
}

void HomeLayout::OnEndDrag(PointerEvent&) {
  ScrollRect* sr = Scroll();
  if (!sr) return;
  int32_t before = currentIndex;
  currentIndex = PageAfterSwipe(beginX, sr->horizontalNormalizedPosition());
  // Brings the row back when the swipe was too short. When the page did change, ToIndex below
  // starts the snap afresh and replaces this one.
  FixOffsetX();
  // ToIndex is called directly because currentIndex already holds the new page, and PressToIndex
  // would return at once.
  if (currentIndex != before) ToIndex(currentIndex);
}

void HomeLayout::FixOffsetX() {
  ScrollRect* sr = Scroll();
  if (!sr) return;
  // Only one snap may drive the position at a time.
  if (auto t = snap_.lock()) t->Kill();
  sr->StopMovement();
  NodeRef self = nodeRef();
  snap_ = Tweens::Value(node(), sr->horizontalNormalizedPosition(), PagePosition(currentIndex), kSnapSeconds,
                        [self](float v) {
                          // The node is looked up again on each step, so a step that comes after
                          // it is gone does nothing.
                          if (Node* n = self.get())
                            if (auto* s = n->GetBehaviour<ScrollRect>())
                              s->SetHorizontalNormalizedPosition(v);
                        })
              .OnComplete([this] { CheckPassEnd(); })
              .shared_from_this();
}

void HomeLayout::PressToIndex(int32_t index) {
  // A tap on the open tab stops here, so it neither restarts the snap nor tracks another switch.
  if (index == currentIndex || index < 0 || index >= pageCount) return;
  ToIndex(index);
}

void HomeLayout::ToIndex(int32_t index) {
  if (index < 0 || index >= pageCount) return;
  bool wideSoFar = false;
  for (int32_t i = 0; i < static_cast<int32_t>(tabItems.size()); ++i) {
    TabItem* t = Tab(i);
    if (!t) continue;
    // Records whether the wide tab was at or before this one. It must be tested before the widths
    // are rewritten below, since the old wide tab is made narrow in the same loop.
    wideSoFar = wideSoFar || std::fabs(t->width() - tabSelectItemW) <= 1e-4f;
    if (i == index) {
      t->SetWidth(tabSelectItemW);
      t->Select();
      // Where the tab's centre lands once the bar lays out the new widths.
      constexpr float half = (tabSelectItemW - tabItemW) / 2;
      // Node positions are still those of the old widths. Half the difference is (290 - 208) / 2 =
      // 41. If an earlier tab was wide, its shrinking moves this centre left by 41: going from tab
      // 0 to tab 2, 602 becomes 561. Otherwise this tab's own growth moves it right by 41. This
      // holds for a tab that was narrow until now.
      if (Node* bg = selectBg.get()) bg->position.x = t->node()->position.x + (wideSoFar ? -half : half);
    } else {
      t->SetWidth(tabItemW);
      t->DisSelect();
    }
  }
  currentIndex = index;
  FixOffsetX();
  EventManager::Track("switch_tab", Json{{"index", index}});
}

void HomeLayout::MarkUnlock(int32_t type) {
  // Each mark is stored as well as set in memory, and it stays until the player reaches the page
  // and CheckPassEnd clears it. An unknown type changes nothing and skips the redraw.
  switch (type) {
    case 2:
      SettingsStore::SetInt(keyLuck, 1);
      unlockLuck = true;
      break;
    case 1:
      SettingsStore::SetInt(keyQuick, 1);
      unlockQuick = true;
      break;
    case 0:
      SettingsStore::SetInt(keyBattle, 1);
      unlockBattle = true;
      break;
    default:
      return;
  }
  RefreshRedDot();
}

void HomeLayout::RefreshRedDot() {
  if (Node* d = taskRedDot.get())
    d->SetActive(unlockLuck || unlockQuick || TaskManager::instance().HaveTaskNeedPay() ||
                 HomeEntries::Get().RedDot(kTaskPage));
  // The refill flag is one-shot: taken on every refresh, whatever else shows the dot.
  GameUserData& user = GameUserData::instance();
  // Copied before it is cleared, so this refresh can still show it. A following refresh turns the
  // dot off again if nothing else asks for it.
  bool refilled = user.BattleRedDot;
  user.BattleRedDot = false;
  if (Node* d = battleRedDot.get())
    d->SetActive(unlockBattle || HomeEntries::Get().RedDot(kBattlePage) || refilled);
}

void HomeLayout::BattleDotDismissal() {
  if (!HomeEntries::Get().RedDot(kBattlePage) && !SettingsStore::HasKey(keyBattle))
    if (Node* d = battleRedDot.get()) d->SetActive(false);
}

// Runs when a snap completes, so unlock animations start with the page at rest. Snapping back to
// the same page runs it too.
void HomeLayout::CheckPassEnd() {
  HomeEntries& entries = HomeEntries::Get();
  if (auto it = entries.pages.find(currentIndex); it != entries.pages.end())
    for (auto& shown : it->second.shown) shown();
  if (currentIndex == kBattlePage) {
    BattleDotDismissal();
    if (unlockBattle) {
      // Cleared in memory and in storage before the animation starts, so the unlock is shown once.
      // The redraw afterwards drops the mark from the red dot.
      unlockBattle = false;
      SettingsStore::SetInt(keyBattle, 0);
      if (auto& anima = entries.pages[kBattlePage].unlockAnima; anima && Page(kBattlePage))
        anima(Page(kBattlePage));
      RefreshRedDot();
    }
  }
  if (currentIndex == kTaskPage) {
    // Luck and quick are handled separately, so a visit with both marks set plays both.
    if (unlockLuck) {
      unlockLuck = false;
      SettingsStore::SetInt(keyLuck, 0);
      if (TaskUI* tasks = TasksPage()) tasks->UnlcokLuck();
      RefreshRedDot();
    }
    if (unlockQuick) {
      unlockQuick = false;
      SettingsStore::SetInt(keyQuick, 0);
      if (TaskUI* tasks = TasksPage()) tasks->UnlockQuick();
      RefreshRedDot();
    }
  }
}

}  // namespace tw
