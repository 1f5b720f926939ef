#include "auth/social/ZorvanApple.h"

#include "auth/social/SocialError.h"
#include "auth/social/SocialRedirect.h"
#include "auth/social/SocialTokenExchange.h"
#include "core/settings/ServiceAddresses.h"
#include "platform/application/Application.h"
#include "platform/ui/ApplicationScenes.h"
#include "platform/url/Url.h"

namespace zorvan {

void ZorvanApple::setClientId(const std::string& clientId) {
  std::lock_guard lock(mutex_);
  clientId_ = clientId;
}

ZorvanApple::Result ZorvanApple::currentResult() const {
  std::lock_guard lock(mutex_);
  return result_;
}

void ZorvanApple::requestGetToken(const std::string& token, Result result) {
  std::string clientId;
  bool binding;
  {
    std::lock_guard lock(mutex_);
    clientId = clientId_.value_or("");
    binding = isBinding_;
  }
  requestSocialToken(*apiAuth_, "apple", token, clientId, binding, std::move(result));
}

void ZorvanApple::appleAuthorisationError() {
  if (auto result = currentResult()) result(std::nullopt, Error::make(10));
}

void ZorvanApple::authorize(bool isBinding, Result result) {
  const auto addresses = serviceAddresses();
  const std::string bundleId = platform::Application::current()->bundleIdentifier().value_or("");
  // The web flow runs for the game's Services ID, and Apple posts its answer to the game's site,
  // which hands it to the application's own address.
  platform::AuthorizationController::Endpoint endpoint{addresses.appleId + "/auth/authorize",
                                                       jsonConfig_->getString("AppleServicesID", ""),
                                                       jsonConfig_->getString("AppleRedirectURI", ""),
                                                       redirectAddress(addresses.appleRedirect, bundleId)};
  auto controller = std::make_shared<platform::AuthorizationController>(
      std::vector<platform::AppleIdRequest>{{{platform::AppleIdScope::fullName, platform::AppleIdScope::email}}},
      std::move(endpoint));
  controller->setDelegate(weak_from_this());
  controller->setPresentationContextProvider(weak_from_this());
  std::shared_ptr<platform::AuthorizationController> previous;
  {
    std::lock_guard lock(mutex_);
    isBinding_ = isBinding;
    result_ = std::move(result);
    previous = std::exchange(controller_, controller);
  }
  // The earlier controller lives until the new attempt has ended its own (with code 3).
  controller->performRequests();
  previous.reset();
}

void ZorvanApple::openURL(const platform::Url& url) {
  std::shared_ptr<platform::AuthorizationController> controller;
  {
    std::lock_guard lock(mutex_);
    controller = controller_;
  }
  if (controller) controller->handleRedirect(url.absoluteString());
}

void ZorvanApple::authorizationDidComplete(const platform::AppleIdCredential& credential) {
  auto result = currentResult();
  // Only an Apple ID credential with a token to exchange is a sign-in.
  if (!credential.identityToken || credential.identityToken->empty()) {
    logger_->verboseError("Sign in with apple: the credential carries no identity token", std::nullopt);
    if (result) result(std::nullopt, Error::make(12));
    return;
  }
  requestGetToken(*credential.identityToken, [result](const auto& token, const auto& error) {
    if (result) result(token, error);
  });
}

void ZorvanApple::authorizationDidFail(const platform::OAuthError& error) {
  logger_->verboseError("Sign in with apple error description", socialError(error));
  auto result = currentResult();
  if (!result) return;
  // An attempt that a newer one replaced ends as every provider's does; any other failure is a
  // cancellation for the game.
  result(std::nullopt, platform::AuthorizationController::isReplaced(error) ? socialError(error) : Error::make(10));
}

std::shared_ptr<platform::Window> ZorvanApple::presentationAnchor() {
  return platform::ApplicationScenes::shared().keyWindow();
}

}  // namespace zorvan
