// The ad mediation stand-in and its test ads.
#include "platform/ads_sandbox.h"

#include <cmath>

#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/main_queue.h"
#include "platform/scheduler.h"
#include "platform/singleton.h"
#include "platform/vendor_sandbox.h"

namespace tw {

// Plays the part of an ad network inside the game: timers stand in for loads, settings and a
// seeded random decide which of them fill, and test ads are built as scene nodes. Records per unit
// id live in units_. A full-screen unit goes from Idle through Loading and Ready to Showing, and
// back to Idle when it is closed. A view unit alternates between Idle and Loading, while its shown
// and filled flags decide whether its node is visible. Callbacks that may outlive the sandbox hold
// a weak pointer to alive_ and do nothing once it has expired.
const char* AdFormatName(AdFormat format) {
  switch (format) {
    case AdFormat::Interstitial:
      return "interstitial";
    case AdFormat::Rewarded:
      return "rewarded";
    case AdFormat::Banner:
      return "banner";
    case AdFormat::Mrec:
      return "mrec";
  }
  return "?";
}

// ---- the installed SDK ------------------------------------------------------------------------------

namespace {

struct Installed : Singleton<Installed> {
  std::unique_ptr<AdsSdk> sdk;
};

}  // namespace

// Builds the sandbox on the first request when the slot is empty, so an SDK meant to replace it is
// best installed before anyone calls this. The reference lasts only until the next Install.
AdsSdk& Ads::Sdk() {
  auto& slot = Installed::instance().sdk;
  if (!slot) slot = std::make_unique<AdsSandbox>();
  return *slot;
}

// Replacing the SDK destroys the previous one. Installing null empties the slot, and the next
// Sdk() call then builds a sandbox.
void Ads::Install(std::unique_ptr<AdsSdk> sdk) { Installed::instance().sdk = std::move(sdk); }

// Only looks and creates nothing: HasInstance is asked first because instance() is what would
// bring the holder into being. An empty slot and an SDK of another type both come out of the cast
// as null.
AdsSandbox* AdsSandbox::Current() {
  if (!Installed::HasInstance()) return nullptr;
  return dynamic_cast<AdsSandbox*>(Installed::instance().sdk.get());
}

// ---- settings -----------------------------------------------------------------------------------

AdsSandboxSettings AdsSandboxSettings::FromFile() {
  AdsSandboxSettings s;
  Json j = VendorSandbox::Section("ads");
  const char* k = "ads";
  CheckSandboxKeys(j, k,
                   {"fill", "fail_first_loads", "load_seconds", "load_fail_code", "show_fails",
                    "show_fail_code", "interstitial_seconds", "rewarded_seconds", "banner_refresh_seconds",
                    "init_seconds", "network", "seed"});
  // Takes either form: true becomes 1.0, and 0.25 lets about a quarter of the loads fill. A value
  // such as 1.5 or a string is logged and the default of 1.0 stays.
  if (auto it = j.find("fill"); it != j.end()) {
    if (it->is_boolean())
      s.fill = it->get<bool>() ? 1.0 : 0.0;
    else if (it->is_number() && it->get<double>() >= 0 && it->get<double>() <= 1)
      s.fill = it->get<double>();
    else
      Log::Error(std::string(VendorSandbox::kSettingsFile) +
                 ": ads.fill must be true, false or a share from 0 to 1");
  }
  ReadSandboxValue(j, k, "fail_first_loads", s.failFirstLoads);
  ReadSandboxValue(j, k, "load_seconds", s.loadSeconds);
  ReadSandboxValue(j, k, "load_fail_code", s.loadFailCode);
  ReadSandboxValue(j, k, "show_fails", s.showFails);
  ReadSandboxValue(j, k, "show_fail_code", s.showFailCode);
  ReadSandboxValue(j, k, "interstitial_seconds", s.interstitialSeconds);
  ReadSandboxValue(j, k, "rewarded_seconds", s.rewardedSeconds);
  ReadSandboxValue(j, k, "banner_refresh_seconds", s.bannerRefreshSeconds);
  ReadSandboxValue(j, k, "init_seconds", s.initSeconds);
  ReadSandboxValue(j, k, "network", s.network);
  // The seed is read through a signed int that starts from the default. A negative number in the
  // file wraps on the cast back, which still gives a repeatable sequence.
  int seed = static_cast<int>(s.seed);
  ReadSandboxValue(j, k, "seed", seed);
  s.seed = static_cast<unsigned>(seed);
  if (s.bannerRefreshSeconds < 1) s.bannerRefreshSeconds = 1;  // a refresh every frame is no banner
  return s;
}

// ---- the SDK --------------------------------------------------------------------------------------

AdsSandbox::AdsSandbox(AdsSandboxSettings settings)
    : settings_(std::move(settings)), fillRandom_(settings_.seed) {}

// Removes both canvases, and with them the test ads parented to them. alive_ is declared last in
// the class, so it is the first member to go after this body, and callbacks still pending find it
// expired.
AdsSandbox::~AdsSandbox() {
  if (Node* l = layer_.get()) l->DestroyImmediate();
  if (Node* l = viewLayer_.get()) l->DestroyImmediate();
}

void AdsSandbox::SetSdkKey(const std::string&) {}  // the sandbox takes any key and never shows it

// Only the first call counts: one made while the delay runs, or after it, returns at once and its
// callback is not kept.
void AdsSandbox::Initialize(std::function<void()> onInitialized) {
  if (initialized_ || initializing_) return;
  initializing_ = true;
  // Must be a weak pointer: capturing the shared one would keep the token alive inside the
  // callback, and the check for a destroyed sandbox could then not fail.
  std::weak_ptr<int> alive = alive_;
  Scheduler::Delay(nullptr, static_cast<float>(settings_.initSeconds),
                   [this, alive, done = std::move(onInitialized)] {
                     if (alive.expired()) return;
                     // Set before the callback runs, so code inside it already sees
                     // IsInitialized() answer true.
                     initialized_ = true;
                     if (done) done();
                   });
}

// Hands a notice over after the calling method has returned, which keeps the interface's promise
// that nothing is answered inside a call. Code already running from a timer raises OnNotice
// directly instead.
void AdsSandbox::Notify(AdNotice notice, double delay) {
  std::weak_ptr<int> alive = alive_;
  auto deliver = [this, alive, notice = std::move(notice)] {
    if (!alive.expired()) OnNotice.Raise(notice);
  };
  if (delay <= 0)
    MainQueue::Post(std::move(deliver));
  else
    Scheduler::Delay(nullptr, static_cast<float>(delay), std::move(deliver));
}

// Counts full-screen and view loads together. With failFirstLoads at 2, loads one and two fail and
// the third is the first to follow the fill share. A random number is drawn only for a share
// strictly between 0 and 1: at 0.25 a draw of 0.1 fills and a draw of 0.6 does not.
bool AdsSandbox::DecideFill() {
  ++loadsStarted_;
  if (loadsStarted_ <= settings_.failFirstLoads) return false;
  if (settings_.fill >= 1.0) return true;
  if (settings_.fill <= 0.0) return false;
  return std::uniform_real_distribution<double>(0.0, 1.0)(fillRandom_) < settings_.fill;
}

void AdsSandbox::LoadAd(AdFormat format, const std::string& adUnitId) {
  Unit& u = units_[adUnitId];
  u.format = format;
  if (u.state != State::Idle) return;  // one load at a time; a loaded ad stays loaded
  u.state = State::Loading;
  // Decided at the request and not when the timer ends, so the random draws follow the order of
  // the calls and a given seed repeats the same run.
  bool fill = DecideFill();
  std::weak_ptr<int> alive = alive_;
  Scheduler::Delay(nullptr, static_cast<float>(settings_.loadSeconds), [this, alive, adUnitId, format, fill] {
    if (alive.expired()) return;
    Unit& unit = units_[adUnitId];
    if (unit.state != State::Loading) return;
    // The state changes before the notice goes out, so a listener may call ShowAd on Loaded or
    // LoadAd again on LoadFailed straight from its handler.
    unit.state = fill ? State::Ready : State::Idle;
    OnNotice.Raise({fill ? AdNotice::Kind::Loaded : AdNotice::Kind::LoadFailed, format, adUnitId,
                    fill ? 0 : settings_.loadFailCode});
  });
}

// Views answer false even when filled: their loads end in Idle with the filled flag set, and Ready
// belongs to full-screen units.
bool AdsSandbox::IsAdReady(const std::string& adUnitId) const {
  auto it = units_.find(adUnitId);
  return it != units_.end() && !it->second.isView && it->second.state == State::Ready;
}

void AdsSandbox::ShowAd(const std::string& adUnitId) {
  auto it = units_.find(adUnitId);
  AdFormat format = it != units_.end() ? it->second.format : AdFormat::Interstitial;
  // Refuses an unknown or unloaded unit, a second ad while one is on screen, and a show without an
  // engine. A loaded ad refused here keeps its Ready state and can be shown later. An unknown unit
  // is reported as an interstitial, as no format is on record.
  if (it == units_.end() || it->second.state != State::Ready || screen_ || !Engine::Current()) {
    Notify({AdNotice::Kind::DisplayFailed, format, adUnitId, kNotReadyCode});
    return;
  }
  if (settings_.showFails) {
    it->second.state = State::Idle;  // the ad is used up
    Notify({AdNotice::Kind::DisplayFailed, format, adUnitId, settings_.showFailCode});
    return;
  }
  // The ad is used up from here on: CloseScreen takes the unit to Idle, so another show needs
  // another load.
  it->second.state = State::Showing;
  OpenScreen(adUnitId);
  Notify({AdNotice::Kind::Displayed, format, adUnitId});
}

std::string AdsSandbox::NetworkName(const std::string& adUnitId) const {
  auto it = units_.find(adUnitId);
  if (it == units_.end()) return "";
  const Unit& u = it->second;
  bool loaded = u.isView ? u.filled : (u.state == State::Ready || u.state == State::Showing);
  return loaded ? settings_.network : "";
}

// ---- the full-screen test ad ----------------------------------------------------------------------

namespace {

using sandbox_ui::Box;
using sandbox_ui::Label;

// Anchors on the parent's opposite corners with no extra size make the node cover its parent at
// whatever size that has.
void Stretch(Node* n) {
  n->anchorMin = {0, 0};
  n->anchorMax = {1, 1};
  n->size = {0, 0};
  n->position = {0, 0};
}

// Rounds up, so 4.2 shows as 5 and 0 appears only when the time is over. The small slack absorbs
// float error: 4.00005 shows 4, not 5.
std::string Seconds(float s) { return std::to_string(static_cast<int>(std::ceil(std::max(0.f, s) - 1e-4f))); }

}  // namespace

// Answers the canvas held in ref, or creates it and stores it there, so each layer is made once
// and used again. Null means there is no engine to create it in.
Node* AdsSandbox::Layer(int order, const char* name, NodeRef& ref) {
  if (Node* l = ref.get()) return l;
  Engine* e = Engine::Current();
  if (!e) return nullptr;
  Node* l = e->scene().CreateCanvas(name, order);
  ref = NodeRef(l);
  return l;
}

// Relies on ShowAd having checked that an engine exists and no other ad is up, since the layer is
// used without a null check and the screen fields are overwritten.
void AdsSandbox::OpenScreen(const std::string& adUnitId) {
  const Unit& u = units_[adUnitId];
  bool rewarded = u.format == AdFormat::Rewarded;
  Node* layer = Layer(kLayerOrder, "TestAdLayer", layer_);
  Node* root = layer->CreateChild("TestAd");
  Stretch(root);
  // The backdrop takes every touch: nothing of the game underneath can be pressed while it shows.
  Node* back = Box(root, "Backdrop", {}, {}, Color::Rgb(0x101418, 0.97f));
  Stretch(back);
  const Color ink = Color::Rgb(0xFFFFFF), soft = Color::Rgb(0xB8C2CC), mark = Color::Rgb(0xFFD24A);
  Node* body = Box(root, "Body", {0, 40}, {600, 760}, Color::Rgb(0x24303C), "shape/round_rect_large");
  body->button = Button{};
  std::weak_ptr<int> alive = alive_;
  AdFormat format = u.format;
  body->button->AddListener([this, alive, adUnitId, format] {
    if (!alive.expired()) Notify({AdNotice::Kind::Clicked, format, adUnitId});
  });
  Label(body, "Title", "Test ad", {0, 300}, {560, 90}, 64, mark);
  Label(body, "Kind", rewarded ? "Rewarded video" : "Interstitial", {0, 215}, {560, 60}, 40, ink);
  Label(body, "Unit", "unit " + adUnitId, {0, 160}, {560, 44}, 28, soft, "regular");
  Label(body, "Network", settings_.network, {0, 116}, {560, 40}, 26, soft, "regular");
  Node* ring = Box(body, "Countdown", {0, -60}, {220, 220}, Color::Rgb(0x3A4B5C), "shape/circle");
  // Lets a press on the countdown reach the body behind it, so it counts as a click on the ad.
  ring->picture->raycastTarget = false;
  secondsLeft_ = static_cast<float>(rewarded ? settings_.rewardedSeconds : settings_.interstitialSeconds);
  countdown_ = NodeRef(Label(ring, "Seconds", Seconds(secondsLeft_), {}, {200, 200}, 96, ink));
  hint_ = NodeRef(Label(body, "Hint",
                        rewarded ? "Watch to the end for the reward" : "The ad ends with the countdown",
                        {0, -250}, {560, 60}, 30, soft, "regular"));
  Node* close = Box(root, "Close", {0, 0}, {200, 84}, Color::Rgb(0xFFFFFF), "shape/round_rect_large");
  close->anchorMin = close->anchorMax = {1, 1};
  close->position = {-130, -90 - Device::SafeArea().y};
  close->button = Button{};
  Label(close, "Label", "Close", {}, {180, 70}, 36, Color::Rgb(0x101418));
  close->button->AddListener([this, alive] {
    if (!alive.expired()) CloseScreen();
  });
  screen_ = NodeRef(root);
  close_ = NodeRef(close);
  showingUnit_ = adUnitId;
  rewardDue_ = rewarded;
  // Runs the countdown, clamped at zero so a long frame cannot take it below. Reaching zero
  // happens in one frame only, and the first check stops the work from then on. CloseScreen zeroes
  // the time as well.
  Scheduler::EveryFrame(root, [this, alive, adUnitId, format, rewarded](float dt) {
    if (alive.expired() || secondsLeft_ <= 0) return;
    secondsLeft_ = std::max(0.f, secondsLeft_ - dt);
    if (Node* c = countdown_.get()) c->text->value = Seconds(secondsLeft_);
    if (secondsLeft_ > 0) return;
    if (Node* h = hint_.get()) h->text->value = rewarded ? "Reward granted: close the ad" : "Close the ad";
    if (rewarded && rewardDue_) {
      // Cleared before the notice is raised, so the reward cannot be paid twice for one showing.
      rewardDue_ = false;
      OnNotice.Raise({AdNotice::Kind::Rewarded, format, adUnitId});
    }
  });
}

void AdsSandbox::CloseScreen() {
  Node* root = screen_.get();
  if (!root) return;
  // Copied first, because showingUnit_ is cleared below and the Hidden notice still needs the id.
  std::string unit = showingUnit_;
  AdFormat format = units_[unit].format;
  // Idle before Hidden is delivered, so a listener can load the next ad from that notice.
  units_[unit].state = State::Idle;
  root->Destroy();
  screen_.reset();
  close_.reset();
  countdown_.reset();
  hint_.reset();
  showingUnit_.clear();
  secondsLeft_ = 0;
  rewardDue_ = false;
  Notify({AdNotice::Kind::Hidden, format, unit});
}

// ---- banner and medium rectangle ------------------------------------------------------------------

void AdsSandbox::CreateAdView(AdFormat format, const std::string& adUnitId, AdViewPosition position) {
  Unit& u = units_[adUnitId];
  // A unit becomes a view once; creating it again keeps the first format and position and starts
  // no load.
  if (u.isView) return;
  u.isView = true;
  u.format = format;
  u.position = position;
  StartViewLoad(adUnitId);
}

// Serves both the first load and the refreshes. While one is under way a second request is
// dropped, and the running load answers for both.
void AdsSandbox::StartViewLoad(const std::string& adUnitId) {
  Unit& u = units_[adUnitId];
  if (u.state == State::Loading) return;
  u.state = State::Loading;
  bool fill = DecideFill();
  std::weak_ptr<int> alive = alive_;
  Scheduler::Delay(nullptr, static_cast<float>(settings_.loadSeconds), [this, alive, adUnitId, fill] {
    if (alive.expired()) return;
    Unit& unit = units_[adUnitId];
    unit.state = State::Idle;
    unit.filled = unit.filled || fill;  // a failed refresh keeps the ad it had
    // The node is brought up to date before listeners hear of the load, so on Loaded a shown view
    // is already on screen.
    UpdateView(adUnitId);
    OnNotice.Raise({fill ? AdNotice::Kind::Loaded : AdNotice::Kind::LoadFailed, unit.format, adUnitId,
                    fill ? 0 : settings_.loadFailCode});
    // Follows a failed load too, so a shown view without an ad tries again after the refresh
    // interval. It comes after the notice so that a show or hide made by a listener is respected.
    ScheduleViewRefresh(adUnitId);
  });
}

void AdsSandbox::ScheduleViewRefresh(const std::string& adUnitId) {
  Unit& u = units_[adUnitId];
  // Shown views refresh on their own; hidden ones wait to be shown again.
  if (!u.shown || u.state == State::Loading) return;
  // A new token makes older timers stale. Showing takes token 1, hiding moves it to 2 and showing
  // again to 3, so the first timer wakes, finds 3 and does nothing.
  uint64_t token = ++u.refreshToken;
  std::weak_ptr<int> alive = alive_;
  Scheduler::Delay(nullptr, static_cast<float>(settings_.bannerRefreshSeconds),
                   [this, alive, adUnitId, token] {
                     if (alive.expired()) return;
                     Unit& unit = units_[adUnitId];
                     if (unit.refreshToken == token && unit.shown) StartViewLoad(adUnitId);
                   });
}

// Before the first fill this only records the wish, and the node appears when a load fills. With a
// load under way no refresh is scheduled here, as its answer does that.
void AdsSandbox::ShowAdView(const std::string& adUnitId) {
  auto it = units_.find(adUnitId);
  if (it == units_.end() || !it->second.isView || it->second.shown) return;
  it->second.shown = true;
  UpdateView(adUnitId);
  ScheduleViewRefresh(adUnitId);
}

void AdsSandbox::HideAdView(const std::string& adUnitId) {
  auto it = units_.find(adUnitId);
  if (it == units_.end() || !it->second.shown) return;
  it->second.shown = false;
  // Cancels the waiting refresh. A load already running still finishes and may fill the view while
  // it is hidden.
  ++it->second.refreshToken;
  UpdateView(adUnitId);
}

Node* AdsSandbox::ShownView(const std::string& adUnitId) const {
  auto it = units_.find(adUnitId);
  if (it == units_.end()) return nullptr;
  Node* v = it->second.view.get();
  return v && v->activeSelf() ? v : nullptr;
}

// Brings the node in line with the shown and filled flags. Hiding only deactivates it, so a later
// show reuses the same node, and it is built once, when first needed.
void AdsSandbox::UpdateView(const std::string& adUnitId) {
  Unit& u = units_[adUnitId];
  bool visible = u.shown && u.filled;
  if (!visible) {
    if (Node* v = u.view.get()) v->SetActive(false);
    return;
  }
  if (Node* v = u.view.get()) {
    v->SetActive(true);
    return;
  }
  Node* layer = Layer(kViewLayerOrder, "TestAdViews", viewLayer_);
  if (!layer) return;
  Engine* e = Engine::Current();
  float scale = e ? e->scene().ScaleFactorOf(layer) : 1.f;
  ScreenRect screen = Device::Screen(), safe = Device::SafeArea();
  // Space below the safe area, turned from pixels into canvas units: a 2400 high screen with a
  // safe area from 100 to 2340 leaves 60, which is 40 at a scale of 1.5.
  float bottomInset = std::max(0.f, screen.height - (safe.y + safe.height)) / scale;
  bool banner = u.format == AdFormat::Banner;
  const Color ink = Color::Rgb(0x101418), soft = Color::Rgb(0x4A5560);
  Node* v = Box(layer, banner ? "TestBanner" : "TestMrec", {}, {}, Color::Rgb(0xFFE08A),
                banner ? "shape/rect" : "shape/round_rect");
  v->button = Button{};
  std::weak_ptr<int> alive = alive_;
  AdFormat format = u.format;
  v->button->AddListener([this, alive, adUnitId, format] {
    if (!alive.expired()) Notify({AdNotice::Kind::Clicked, format, adUnitId});
  });
  // With the pivot on the bottom edge, position gives the height at which the view starts, and it
  // grows upward from there.
  v->pivot = {0.5f, 0.f};
  if (banner) {
    v->anchorMin = {0, 0};
    v->anchorMax = {1, 0};
    v->size = {0, 100};
    v->position = {0, bottomInset};
    Label(v, "Title", "Test ad", {-250, 0}, {180, 80}, 34, ink);
    Label(v, "Kind", "banner · unit " + adUnitId, {90, 0}, {480, 80}, 26, soft, "regular");
  } else if (u.position == AdViewPosition::BottomCenter) {
    v->anchorMin = v->anchorMax = {0.5f, 0.f};
    v->size = {360, 300};
    v->position = {0, bottomInset + 40};
  } else {
    v->pivot = {0.5f, 0.5f};
    v->size = {360, 300};
  }
  if (!banner) {
    Label(v, "Title", "Test ad", {0, 70}, {320, 70}, 44, ink);
    Label(v, "Kind", "medium rectangle", {0, 0}, {320, 44}, 28, soft, "regular");
    Label(v, "Unit", "unit " + adUnitId, {0, -50}, {320, 40}, 24, soft, "regular");
  }
  u.view = NodeRef(v);
}

}  // namespace tw
