#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/signin/BrowserAuthorization.h"
#include "platform/signin/OAuthError.h"

namespace zorvan::platform {

struct OKSDKInitSettings {
  std::optional<std::string> appId;
  std::optional<std::string> appKey;  // kept, never sent
};

// The OK web authorisation client: the implicit OAuth flow in the system browser. The page is
// opened through the URL opener; the service sends the player back to "ok<app id>://authorize",
// which the game hands over as an opened URL. Each attempt carries a random state of its own and
// ends in exactly one callback; a redirect is taken only while an attempt is pending, and only
// with the attempt's state, except an error, which OK may send back without it. A new attempt
// (of this client or another provider's) ends the pending one with code 3 first.
class OKConnection : public std::enable_shared_from_this<OKConnection> {
 public:
  // The access token and the session secret key, in that order.
  using Success = std::function<void(const std::vector<std::string>& tokenAndSecret)>;
  using Failure = std::function<void(const OAuthError& error)>;

  static constexpr const char* kSdkDomain = "ru.ok.sdk";
  static constexpr const char* kApiDomain = "ru.ok.api";

  // authorizeAddress: the service's authorisation page ("https://<host>/oauth/authorize").
  OKConnection(OKSDKInitSettings settings, std::string authorizeAddress);

  const OKSDKInitSettings& settings() const { return settings_; }
  const std::string& oauthRedirectScheme() const { return oauthRedirectScheme_; }
  const std::string& oauthRedirectUri() const { return oauthRedirectUri_; }

  void authorize(const std::vector<std::string>& scope, Success success, Failure error);
  // Takes the URL when it is this client's redirect; answers whether it was.
  bool handleRedirect(const std::string& url);
  // Forgets a pending attempt without a callback (its caller reports the end itself).
  void cancel();
  void clearSession();

  // The query of an authorisation page: five pairs, each followed by "&", plus the state.
  static std::string authorizationQuery(const std::string& clientId, const std::string& redirectUri,
                                        const std::vector<std::string>& scope, const std::string& state);

 private:
  void finish(const BrowserAuthorization::Parameters& parameters, const Success& success, const Failure& error);

  const OKSDKInitSettings settings_;
  const std::string authorizeAddress_;
  const std::string oauthRedirectScheme_;
  const std::string oauthRedirectUri_;

  std::shared_ptr<BrowserAuthorization> browser_;
  std::mutex mutex_;
  std::optional<std::string> accessToken_;
  std::optional<std::string> accessTokenSecretKey_;
};

}  // namespace zorvan::platform
