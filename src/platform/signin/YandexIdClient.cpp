/*
 * Signs a player in through the browser and takes the access token straight from the redirect's
 * parameters, with no code exchange after it. activate() must have stored the client id and
 * addresses before authorize() will build a page. authorize() itself returns only the failures
 * that stop an attempt from starting; the outcome comes later, through handleOpenUrl() and the
 * browser step, to deliver(), which keeps a token and tells the observer.
 */
#include "platform/signin/YandexIdClient.h"

#include "platform/signin/OAuthSecrets.h"
#include "platform/signin/RedirectParameters.h"

namespace zorvan::platform {

std::optional<OAuthError> YandexIdClient::activate(const std::string& clientId, const std::string& authorizeAddress,
                                                   const std::string& redirectUri) {
  // Checked before any field is written, so an empty id leaves an earlier activation as it was.
  if (clientId.empty()) return OAuthError{kErrorDomain, 10, "the client id is empty"};
  std::lock_guard lock(mutex_);
  clientId_ = clientId;
  authorizeAddress_ = authorizeAddress;
  redirectUri_ = redirectUri;
  return std::nullopt;
}

bool YandexIdClient::isActivated() const {
  std::lock_guard lock(mutex_);
  return clientId_.has_value();
}

void YandexIdClient::addObserver(Observer observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

void YandexIdClient::deliver(const LoginResult& result) {
  // Copied under the lock and called after its release, so the observer can call back into this
  // client without a deadlock.
  Observer observer;
  {
    std::lock_guard lock(mutex_);
    // A failed login leaves the token of an earlier one in place.
    if (result.token) token_ = result.token;
    observer = observer_;
  }
  if (observer) observer(result);
}

std::optional<OAuthError> YandexIdClient::authorize() {
  std::string clientId, address, redirect;
  {
    std::lock_guard lock(mutex_);
    if (!clientId_) return OAuthError{kErrorDomain, 11, "the client is not activated"};
    clientId = *clientId_;
    address = authorizeAddress_;
    redirect = redirectUri_;
  }
  const std::string state = randomUrlSafeText();
  if (state.empty()) return OAuthError{kErrorDomain, 12, "no randomness for the state"};
  const std::string page = address + "?" +
                           formQuery({{"response_type", "token"},
                                      {"client_id", clientId},
                                      {"redirect_uri", redirect},
                                      {"state", state},
                                      {"force_confirm", "yes"}});
  browser_->start(redirect, page, state, [this](const auto& parameters, const auto& error) {
    if (error) {
      deliver(LoginResult{std::nullopt, error});
      return;
    }
    auto value = [&](const char* name) -> std::optional<std::string> {
      auto it = parameters->find(name);
      return it == parameters->end() ? std::nullopt : std::optional(it->second);
    };
    if (auto reason = value("error")) {
      // The provider's description is preferred as the text; without one the bare error value
      // stands in.
      deliver(LoginResult{std::nullopt, OAuthError{kErrorDomain, 1, value("error_description").value_or(*reason)}});
      return;
    }
    auto token = value("access_token");
    if (!token || token->empty()) {
      deliver(LoginResult{std::nullopt, OAuthError{kErrorDomain, 2, "the redirect carries no token"}});
      return;
    }
    deliver(LoginResult{token, std::nullopt});
  });
  return std::nullopt;
}

std::optional<OAuthError> YandexIdClient::logout() {
  // Cancelled before the mutex is taken, because the attempt's callback goes through deliver(),
  // which locks the same mutex.
  browser_->cancel();
  std::lock_guard lock(mutex_);
  token_.reset();
  return std::nullopt;
}

std::optional<OAuthError> YandexIdClient::handleOpenUrl(const std::string& url) {
  browser_->handleRedirect(url);
  return std::nullopt;
}

}  // namespace zorvan::platform
