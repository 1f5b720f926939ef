#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/signin/BrowserAuthorization.h"

namespace zorvan::platform {

// The Facebook Login client: the login dialog in the browser with a permission list, the access
// token from the redirect's fragment. It keeps the current access token until log-out. Facebook's
// error redirects carry no state (the documented refusal) or are not tied to it (the dialog's own
// cancel): any of them ends the pending attempt, the player's refusal or cancel as a cancellation.
// Logging out ends the pending attempt as a cancellation.
class FacebookLoginClient {
 public:
  FacebookLoginClient();

  static constexpr const char* kErrorDomain = "com.facebook.sdk.login";

  struct LoginResult {
    enum class Kind { success, failure, cancelled } kind = Kind::failure;
    std::optional<std::string> accessToken;  // success; may be missing
    std::optional<OAuthError> error;          // failure
  };
  using Completion = std::function<void(const LoginResult& result)>;

  // The launch hook: keeps the dialog's address, the application id and the redirect address.
  bool didFinishLaunching(const std::string& appId, const std::string& dialogAddress, const std::string& redirectUri);
  // The login configuration cannot be made from an empty permission list or before launch.
  bool canLogIn(const std::vector<std::string>& permissions) const;
  void logIn(const std::vector<std::string>& permissions, Completion completion);
  void logOut();
  // Ends the pending attempt, when there is one, as a cancellation.
  void cancelLogIn();
  bool handleOpenUrl(const std::string& url);
  std::optional<std::string> currentAccessToken() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> appId_;
  std::string dialogAddress_;
  std::string redirectUri_;
  std::optional<std::string> currentAccessToken_;
  // Last: an attempt it ends as it goes reaches the members above.
  const std::shared_ptr<BrowserAuthorization> browser_;
};

}  // namespace zorvan::platform
