#pragma once

#include <memory>
#include <mutex>

#include "auth/social/ZorvanAppleProtocol.h"
#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/container/Lazy.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "network/api/ZorvanApiAuth.h"
#include "platform/signin/AppleIdAuthorization.h"

namespace zorvan {

// Signs the player in with an Apple ID and exchanges the credential's identity token for the
// library's session token. Always offered. The web flow runs for the game's Services ID
// (configuration "AppleServicesID"); Apple posts its answer to the game's https page registered for
// it ("AppleRedirectURI"), which relays it to the application's URL scheme.
class ZorvanApple : public ZorvanAppleProtocol,
                    public platform::AuthorizationControllerDelegate,
                    public platform::AuthorizationControllerPresentationContextProviding,
                    public std::enable_shared_from_this<ZorvanApple> {
 public:
  void requestGetToken(const std::string& token, Result result) override;
  void appleAuthorisationError() override;
  void authorize(bool isBinding, Result result) override;
  void logout() override {}
  bool isEnabled() override { return true; }
  // The relayed answer goes to the authorisation in flight, as the platform's web session takes its own.
  void openURL(const platform::Url& url) override;
  bool didFinishLaunching(platform::Application&, const std::optional<Value>&) override { return true; }
  void setClientId(const std::string& clientId) override;

  void authorizationDidComplete(const platform::AppleIdCredential& credential) override;
  void authorizationDidFail(const platform::OAuthError& error) override;
  std::shared_ptr<platform::Window> presentationAnchor() override;

 private:
  Result currentResult() const;

  Lazy<ZorvanJsonConfigProtocol> jsonConfig_;
  Lazy<ZorvanApiAuth> apiAuth_;
  Lazy<ZorvanLoggerProtocol> logger_;

  mutable std::mutex mutex_;  // guards the fields below; never held while calling out
  std::optional<std::string> clientId_;
  Result result_;
  bool isBinding_ = false;
  std::shared_ptr<platform::AuthorizationController> controller_;
};

}  // namespace zorvan
