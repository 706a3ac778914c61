// The sign-in stand-ins and their sheet.
#include "platform/sign_in_sandbox.h"

#include "platform/engine.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/scheduler.h"
#include "platform/singleton.h"
#include "platform/vendor_sandbox.h"

namespace tw {
namespace {

struct Installed : Singleton<Installed> {
  std::unique_ptr<FacebookSdk> facebook;
  std::unique_ptr<AppleSignInSdk> apple;
  std::weak_ptr<SignInSandbox> sandbox;
};

class SandboxFacebook : public FacebookSdk {
 public:
  explicit SandboxFacebook(std::shared_ptr<SignInSandbox> core) : core_(std::move(core)) {}
  // Answers through the core's `Later` or its sheet, never before returning. The lambdas capture
  // what they need by value, not `this`, so an answer does not depend on this object.
  void LogInWithReadPermissions(const std::vector<std::string>&,
                                std::function<void(const LoginResult&)> callback) override {
    auto core = core_;
    const std::string mode = core->settings().login;
    // The scripted outcomes skip the sheet. "cancel" gives cancelled = true with an empty error,
    // "fail" gives cancelled = false with an error text, so a caller has to look at both fields.
    if (mode == "cancel" || mode == "fail") {
      core->Later([callback, mode] {
        callback(mode == "cancel" ? LoginResult{true, ""} : LoginResult{false, "sandbox login failed"});
      });
      return;
    }
    core->Ask("Facebook", [core, callback](bool cont) {
      // Set before the callback runs, so that the callback already sees `IsLoggedIn` as true and
      // can ask for the profile at once.
      if (cont) core->loggedIn = true;
      callback(cont ? LoginResult{} : LoginResult{true, ""});
    });
  }
  void LogOut() override { core_->loggedIn = false; }
  bool IsLoggedIn() const override { return core_->loggedIn; }
  std::string AccessTokenUserId() const override { return core_->loggedIn ? core_->settings().id : ""; }
  void Api(const std::string& path, std::function<void(const GraphResult&)> callback) override {
    auto core = core_;
    core->Later([core, path, callback] {
      const SignInSandboxSettings& s = core->settings();
      GraphResult r;
      // Checked when the answer is due, not when it was requested: a logout during the delay turns
      // the request into an error. With id "42" only the path "/42" is answered.
      if (!core->loggedIn || path != "/" + s.id)
        r.error = "sandbox: no such profile";
      else if (s.profile == "fail")
        r.error = "sandbox profile request failed";
      else if (s.profile == "malformed")
        r.rawResult = "{\"id\": \"" + s.id + "\", \"name\": ";
      else {
        Json j = {{"id", s.id}};
        // An empty name leaves the key out altogether, which lets a profile without a name be
        // tried.
        if (!s.name.empty()) j["name"] = s.name;
        r.rawResult = j.dump();
      }
      callback(r);
    });
  }

 private:
  std::shared_ptr<SignInSandbox> core_;
};

class SandboxApple : public AppleSignInSdk {
 public:
  explicit SandboxApple(std::shared_ptr<SignInSandbox> core) : core_(std::move(core)) {}
  void Login() override {
    auto core = core_;
    const std::string mode = core->settings().login;
    // Builds the answer for the scripted outcomes and the sheet alike. A failure carries only the
    // error, a success leaves it empty. The name and id are read when the answer is given.
    auto answer = [this, core](bool ok, const std::string& error) {
      AppleLoginArgs a;
      if (ok) {
        a.displayName = core->settings().name;
        a.userId = core->settings().id;
        a.email = "player@example.invalid";
        a.identityToken = "sandbox-identity-token";
      } else {
        a.error = error;
      }
      // The result goes to the event's listeners rather than to a callback, so a listener has to
      // be added before the answer is due.
      OnLogin.Raise(a);
    };
    if (mode == "cancel" || mode == "fail") {
      core->Later(
          [answer, mode] { answer(false, mode == "cancel" ? "cancelled" : "sandbox sign-in failed"); });
      return;
    }
    core->Ask("Apple", [answer](bool cont) { answer(cont, cont ? "" : "cancelled"); });
  }

 private:
  std::shared_ptr<SignInSandbox> core_;
};

using sandbox_ui::Box;
using sandbox_ui::Label;

}  // namespace

FacebookSdk& SignIn::Facebook() {
  if (!Installed::instance().facebook) SignInSandbox::Install();
  return *Installed::instance().facebook;
}

AppleSignInSdk& SignIn::Apple() {
  if (!Installed::instance().apple) SignInSandbox::Install();
  return *Installed::instance().apple;
}

// Replaces both SDKs together and destroys the former ones, so a reference obtained earlier from
// `Facebook` or `Apple` must not be used after this.
void SignIn::Install(std::unique_ptr<FacebookSdk> facebook, std::unique_ptr<AppleSignInSdk> apple) {
  Installed& i = Installed::instance();
  i.facebook = std::move(facebook);
  i.apple = std::move(apple);
}

SignInSandboxSettings SignInSandboxSettings::FromFile() {
  SignInSandboxSettings s;
  Json j = VendorSandbox::Section("sign_in");
  const char* k = "sign_in";
  CheckSandboxKeys(j, k, {"name", "id", "login", "profile", "seconds"});
  ReadSandboxValue(j, k, "name", s.name);
  ReadSandboxValue(j, k, "id", s.id);
  ReadSandboxValue(j, k, "login", s.login);
  ReadSandboxValue(j, k, "profile", s.profile);
  ReadSandboxValue(j, k, "seconds", s.seconds);
  // An unknown mode is logged and replaced, so the code that reads it later can treat whatever is
  // neither "cancel" nor "fail" as "ask". The profile mode below is handled alike, with "ok".
  if (s.login != "ask" && s.login != "cancel" && s.login != "fail") {
    Log::Error(std::string(VendorSandbox::kSettingsFile) + ": sign_in.login must be ask, cancel or fail");
    s.login = "ask";
  }
  if (s.profile != "ok" && s.profile != "fail" && s.profile != "malformed") {
    Log::Error(std::string(VendorSandbox::kSettingsFile) + ": sign_in.profile must be ok, fail or malformed");
    s.profile = "ok";
  }
  return s;
}

SignInSandbox::SignInSandbox(SignInSandboxSettings settings) : settings_(std::move(settings)) {}

// Takes the layer away together with any open sheet, whose button listeners point back to this
// object. There is no layer if `Ask` never had to show a sheet.
SignInSandbox::~SignInSandbox() {
  if (Node* l = layer_.get()) l->DestroyImmediate();
}

std::shared_ptr<SignInSandbox> SignInSandbox::Install(SignInSandboxSettings settings) {
  auto core = std::make_shared<SignInSandbox>(std::move(settings));
  SignIn::Install(std::make_unique<SandboxFacebook>(core), std::make_unique<SandboxApple>(core));
  Installed::instance().sandbox = core;
  return core;
}

// Asks `HasInstance` first so that a mere query does not create the singleton. The pointer
// returned owns nothing and is good only while something else still holds the core.
SignInSandbox* SignInSandbox::Current() {
  if (!Installed::HasInstance()) return nullptr;
  return Installed::instance().sandbox.lock().get();
}

// Runs `fn` after the configured delay. The weak token expires with the sandbox, so an answer
// still waiting then is dropped; `Later` itself does not prolong the sandbox's life.
void SignInSandbox::Later(std::function<void()> fn) {
  std::weak_ptr<int> alive = alive_;
  Scheduler::Delay(nullptr, static_cast<float>(settings_.seconds), [alive, fn = std::move(fn)] {
    if (!alive.expired()) fn();
  });
}

void SignInSandbox::Ask(const std::string& service, std::function<void(bool cont)> answer) {
  Engine* e = Engine::Current();
  if (!e || sheet_.get()) {
    // No window to ask in, or a sheet already asking: the request is cancelled.
    Later([answer] { answer(false); });
    return;
  }
  // The canvas is made by the first request that needs it and kept for later ones; only the sheet
  // beneath it is built anew each time.
  if (!layer_.get()) layer_ = NodeRef(e->scene().CreateCanvas("SignInLayer", kLayerOrder));
  Node* root = layer_->CreateChild("SignInSheet");
  root->anchorMin = {0, 0};
  root->anchorMax = {1, 1};
  root->size = {0, 0};
  // The backdrop takes every touch while the sheet asks.
  Node* back = Box(root, "Backdrop", {}, {}, Color::Rgb(0x000000, 0.6f), "shape/rect");
  back->anchorMin = {0, 0};
  back->anchorMax = {1, 1};
  back->size = {0, 0};
  const Color ink = Color::Rgb(0x1C1E21), soft = Color::Rgb(0x606770);
  Node* body = Box(root, "Body", {0, 0}, {600, 520}, Color::Rgb(0xFFFFFF), "shape/round_rect_large");
  Label(body, "Title", "Sign in with " + service, {0, 190}, {560, 70}, 44, ink);
  Label(body, "Note", "Sandbox account", {0, 120}, {560, 44}, 28, soft, "regular");
  Label(body, "Account", settings_.name.empty() ? "(no name)" : settings_.name, {0, 50}, {560, 64}, 40,
        Color::Rgb(0x1877F2));
  Node* cont = Box(body, "Continue", {0, -80}, {480, 96}, Color::Rgb(0x1877F2), "shape/round_rect_large");
  cont->button = Button{};
  Label(cont, "Label", "Continue", {}, {440, 80}, 40, Color::Rgb(0xFFFFFF));
  Node* cancel = Box(body, "Cancel", {0, -190}, {480, 84}, Color::Rgb(0xE4E6EB), "shape/round_rect_large");
  cancel->button = Button{};
  Label(cancel, "Label", "Cancel", {}, {440, 70}, 36, ink);
  sheet_ = NodeRef(root);
  continue_ = NodeRef(cont);
  cancel_ = NodeRef(cancel);
  std::weak_ptr<int> alive = alive_;
  auto pick = [this, alive, answer](bool yes) {
    // The token is tested before any member is touched, since `this` may be gone. The empty
    // `sheet_` after the first tap makes a second tap do nothing, so each request is answered
    // once.
    if (alive.expired() || !sheet_.get()) return;
    CloseSheet();
    Later([answer, yes] { answer(yes); });
  };
  cont->button->AddListener([pick] { pick(true); });
  cancel->button->AddListener([pick] { pick(false); });
}

// Runs from a listener of a button inside the sheet. Clearing `sheet_` at once is what lets the
// next `Ask` open a new sheet.
void SignInSandbox::CloseSheet() {
  if (Node* s = sheet_.get()) s->Destroy();
  sheet_.reset();
  continue_.reset();
  cancel_.reset();
}

}  // namespace tw
