#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/signin/BrowserAuthorization.h"
#include "platform/signin/OAuthError.h"

namespace zorvan::platform {

// The VK ID sign-in client: the authorisation-code flow of a public client in the browser, with a
// fresh PKCE verifier (S256 challenge) and state per attempt, the code exchanged at the provider's
// token endpoint. Completions run on the main queue.
class VkIdClient : public std::enable_shared_from_this<VkIdClient> {
 public:
  static constexpr const char* kErrorDomain = "VKIDError";
  // The player closed or declined the page.
  static constexpr std::int64_t kCancelled = -999;
  // 1: the page could not be opened; 3: a new sign-in replaced it (the browser step's codes); then
  // the client's own:
  enum Code : std::int64_t { noCode = 4, exchangeFailed = 5, notConfigured = 6, noRandomness = 7, providerError = 8 };

  struct Configuration {
    std::string clientId;
    std::string clientSecret;  // kept, never sent: the public-client flow proves itself with PKCE
    std::string colorScheme = "system";
    std::string locale = "system";
    bool loggingEnabled = false;
    int subscriptionOffers = 0;  // at most this many group-subscription offers ...
    int subscriptionDays = 0;    // ... within this many days
    std::string host;            // "https://id.vk.com"
    std::string redirectUri;     // the game's registered address
  };
  struct AuthConfiguration {
    std::optional<std::string> scope;  // none: the provider's default
    bool forceWebViewFlow = false;
    bool groupSubscription = false;
    std::string prompt = "login";
  };
  struct UserSession {
    std::string accessToken;
    std::string userId;
  };
  using AuthCompletion =
      std::function<void(const std::optional<UserSession>& session, const std::optional<OAuthError>& error)>;
  using LogoutCompletion = std::function<void(const std::optional<OAuthError>& error)>;

  // Refuses a configuration without client id or secret and keeps the earlier one.
  std::optional<OAuthError> set(const Configuration& configuration);
  bool isConfigured() const;
  bool loggingEnabled() const;
  // Opens the provider's page; the outcome arrives once the redirect comes back through open().
  void authorize(const AuthConfiguration& configuration, AuthCompletion completion);
  // Answers whether the URL was the pending attempt's redirect.
  bool open(const std::string& url);
  void logout(const UserSession& session, LogoutCompletion completion);

 private:
  struct Exchange {
    std::string code, verifier, state, deviceId, redirectUri, clientId, host;
  };
  void exchange(const Exchange& exchange, AuthCompletion completion);
  static void deliver(AuthCompletion completion, std::optional<UserSession> session, std::optional<OAuthError> error);

  mutable std::mutex mutex_;
  std::optional<Configuration> configuration_;
  std::shared_ptr<BrowserAuthorization> browser_ = std::make_shared<BrowserAuthorization>(kErrorDomain);
};

}  // namespace zorvan::platform
