#include "platform/signin/FacebookLoginClient.h"

#include "platform/signin/OAuthSecrets.h"
#include "platform/signin/RedirectParameters.h"

namespace zorvan::platform {

bool FacebookLoginClient::didFinishLaunching(const std::string& appId, const std::string& dialogAddress,
                                             const std::string& redirectUri) {
  std::lock_guard lock(mutex_);
  appId_ = appId;
  dialogAddress_ = dialogAddress;
  redirectUri_ = redirectUri;
  return true;
}

bool FacebookLoginClient::canLogIn(const std::vector<std::string>& permissions) const {
  std::lock_guard lock(mutex_);
  return appId_ && !appId_->empty() && !permissions.empty();
}

void FacebookLoginClient::logIn(const std::vector<std::string>& permissions, Completion completion) {
  std::string appId, dialog, redirect;
  {
    std::lock_guard lock(mutex_);
    appId = appId_.value_or("");
    dialog = dialogAddress_;
    redirect = redirectUri_;
  }
  std::string scope;
  for (const auto& p : permissions) scope += (scope.empty() ? "" : ",") + p;
  const std::string state = randomUrlSafeText();
  const std::string page = dialog + "?" +
                           formQuery({{"client_id", appId},
                                      {"redirect_uri", redirect},
                                      {"state", state},
                                      {"response_type", "token"},
                                      {"scope", scope}});
  browser_->start(redirect, page, state, [this, completion](const auto& parameters, const auto& error) {
    LoginResult result;
    if (error) {
      result.error = error;
    } else if (auto reason = parameters->find("error"); reason != parameters->end()) {
      auto why = parameters->find("error_reason");
      if (why != parameters->end() && why->second == "user_denied") {
        result.kind = LoginResult::Kind::cancelled;
      } else {
        auto description = parameters->find("error_description");
        result.error = OAuthError{kErrorDomain, 1,
                                  description != parameters->end() ? description->second : reason->second};
      }
    } else {
      result.kind = LoginResult::Kind::success;
      if (auto token = parameters->find("access_token"); token != parameters->end() && !token->second.empty()) {
        result.accessToken = token->second;
        std::lock_guard lock(mutex_);
        currentAccessToken_ = token->second;
      }
    }
    if (completion) completion(result);
  });
}

void FacebookLoginClient::logOut() {
  browser_->cancel();
  std::lock_guard lock(mutex_);
  currentAccessToken_.reset();
}

bool FacebookLoginClient::handleOpenUrl(const std::string& url) { return browser_->handleRedirect(url); }

std::optional<std::string> FacebookLoginClient::currentAccessToken() const {
  std::lock_guard lock(mutex_);
  return currentAccessToken_;
}

}  // namespace zorvan::platform
