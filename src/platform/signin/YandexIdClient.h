#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/signin/BrowserAuthorization.h"

namespace zorvan::platform {

// The Yandex ID sign-in client: OAuth authorisation in the browser with the token returned in
// the redirect's fragment. Login results go to the registered observer; logging out ends the pending
// attempt with a cancellation.
class YandexIdClient {
 public:
  static constexpr const char* kErrorDomain = "YandexLoginSDKError";
  static constexpr int kVersion = 3;

  struct LoginResult {
    std::optional<std::string> token;  // a success
    std::optional<OAuthError> error;   // a failure of the client's own family
  };
  using Observer = std::function<void(const LoginResult& result)>;

  // authorizeAddress: "https://<host>/authorize"; redirectUri: the game's registered address.
  std::optional<OAuthError> activate(const std::string& clientId, const std::string& authorizeAddress,
                                     const std::string& redirectUri);
  void addObserver(Observer observer);
  std::optional<OAuthError> authorize();
  std::optional<OAuthError> logout();
  // A failure only for this client's own redirect; other URLs are not its business.
  std::optional<OAuthError> handleOpenUrl(const std::string& url);
  bool isActivated() const;
  // Whether the failure is the attempt's end by logout() or the client's going away.
  static bool isCancelled(const OAuthError& error) {
    return error.domain == kErrorDomain && error.code == BrowserAuthorization::kCancelled;
  }

 private:
  void deliver(const LoginResult& result);

  mutable std::mutex mutex_;
  std::optional<std::string> clientId_;
  std::string authorizeAddress_;
  std::string redirectUri_;
  Observer observer_;
  std::optional<std::string> token_;
  // Last: an attempt it ends as it goes reaches the members above.
  std::shared_ptr<BrowserAuthorization> browser_ = std::make_shared<BrowserAuthorization>(kErrorDomain);
};

}  // namespace zorvan::platform
