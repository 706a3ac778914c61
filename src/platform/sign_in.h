// The two sign-in services, as the game sees them: the social network's login (read permissions,
// logout, the logged-in state, the access token's user id and a profile request) and the platform
// sign-in with its login notice. Every answer arrives later, on the main loop. A phone build
// installs the vendors' SDKs behind these interfaces; the desktop runs the sandbox (sign_in_sandbox.h).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/event.h"

namespace tw {

struct LoginResult {
  bool cancelled = false;
  std::string error;  // empty when the login went through
};

// The answer of a profile request: the raw JSON text, or an error.
struct GraphResult {
  std::string error;
  std::string rawResult;
};

class FacebookSdk {
 public:
  virtual ~FacebookSdk() = default;
  virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                        std::function<void(const LoginResult&)> callback) = 0;
  virtual void LogOut() = 0;
  virtual bool IsLoggedIn() const = 0;
  // The current access token's user id; empty while logged out. Never to be logged.
  virtual std::string AccessTokenUserId() const = 0;
  // A GET of the graph path (e.g. "/" + user id).
  virtual void Api(const std::string& path, std::function<void(const GraphResult&)> callback) = 0;
};

struct AppleLoginArgs {
  std::string error;  // empty on success
  std::string displayName, email, userId;
  std::string identityToken;  // never to be logged
};

class AppleSignInSdk {
 public:
  virtual ~AppleSignInSdk() = default;
  virtual void Login() = 0;
  Event<const AppleLoginArgs&> OnLogin;
};

class SignIn {
 public:
  // The SDKs in use: the sandbox unless others were installed. Dropped with the run's managers.
  static FacebookSdk& Facebook();
  static AppleSignInSdk& Apple();
  static void Install(std::unique_ptr<FacebookSdk> facebook, std::unique_ptr<AppleSignInSdk> apple);
};

}  // namespace tw
