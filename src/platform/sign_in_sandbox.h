// The desktop's sign-in services. A login shows a sign-in sheet on a system layer above the game
// (it takes all input while shown): the service, the account name, Continue and Cancel. Continue
// signs in; the profile request then answers with the account's id and name. "sandbox.json" can
// make every login cancel or fail at once and the profile request fail or answer malformed text.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/scene.h"
#include "platform/sign_in.h"

namespace tw {

struct SignInSandboxSettings {
  std::string name = "Sandbox Player";  // the account's display name ("" answers a profile without one)
  std::string id = "100000000000001";   // the account's user id
  std::string login = "ask";            // "ask" (the sheet), "cancel" or "fail" at once
  std::string profile = "ok";           // "ok", "fail" or "malformed"
  double seconds = 0.3;                 // from a request to its answer

  // The "sign_in" section of sandbox.json over the defaults above.
  static SignInSandboxSettings FromFile();
};

// The shared state of the two sandbox services (one account, one sheet). Both faces hold it.
class SignInSandbox : public std::enable_shared_from_this<SignInSandbox> {
 public:
  static constexpr int kLayerOrder = 1000;  // above every canvas of the game

  explicit SignInSandbox(SignInSandboxSettings settings = SignInSandboxSettings::FromFile());
  ~SignInSandbox();

  // Installs both sandbox services over this state.
  static std::shared_ptr<SignInSandbox> Install(
      SignInSandboxSettings settings = SignInSandboxSettings::FromFile());
  // The installed sandbox, or null when the game runs other SDKs (or none was asked for yet).
  static SignInSandbox* Current();

  SignInSandboxSettings& settings() { return settings_; }
  // The sheet on screen and its buttons, or null.
  Node* Sheet() const { return sheet_.get(); }
  Node* ContinueButton() const { return continue_.get(); }
  Node* CancelButton() const { return cancel_.get(); }

  // For the faces.
  void Ask(const std::string& service, std::function<void(bool cont)> answer);
  void Later(std::function<void()> fn);
  bool loggedIn = false;

 private:
  void CloseSheet();
  SignInSandboxSettings settings_;
  NodeRef layer_, sheet_, continue_, cancel_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace tw
