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
  auto controller = std::make_shared<platform::AuthorizationController>(
      std::vector<platform::AppleIdRequest>{{{platform::AppleIdScope::fullName, platform::AppleIdScope::email}}},
      platform::AuthorizationController::Endpoint{addresses.appleId + "/auth/authorize",
                                                  redirectAddress(addresses.appleRedirect, bundleId), bundleId});
  controller->setDelegate(weak_from_this());
  controller->setPresentationContextProvider(weak_from_this());
  {
    std::lock_guard lock(mutex_);
    isBinding_ = isBinding;
    result_ = std::move(result);
    controller_ = controller;
  }
  controller->performRequests();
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
  if (auto result = currentResult()) result(std::nullopt, Error::make(10));
}

std::shared_ptr<platform::Window> ZorvanApple::presentationAnchor() {
  return platform::ApplicationScenes::shared().keyWindow();
}

}  // namespace zorvan
