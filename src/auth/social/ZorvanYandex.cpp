/*
 * Runs sign-in through the Yandex ID client. didFinishLaunching activates the client and registers
 * an observer; authorize stores the caller's callback and binding flag, then starts a login, and
 * onLoginResult reads them back when the client answers. A token goes on to requestSocialToken
 * together with the callback, while a login without one is answered here with an Error code. The
 * stored callback, flag and client id are read and written under mutex_.
 */
#include "auth/social/ZorvanYandex.h"

#include "auth/social/SocialError.h"
#include "auth/social/SocialTokenExchange.h"
#include "auth/social/SocialRedirect.h"
#include "core/settings/ServiceAddresses.h"
#include "platform/url/Url.h"

namespace zorvan {

bool ZorvanYandex::isEnabled() { return jsonConfig_->getString("ZorvanYandexClientID").has_value(); }

void ZorvanYandex::setClientId(const std::string& clientId) {
  std::lock_guard lock(mutex_);
  clientId_ = clientId;
}

bool ZorvanYandex::didFinishLaunching(platform::Application&, const std::optional<Value>&) {
  auto yandexId = jsonConfig_->getString("ZorvanYandexClientID");
  // A missing client ID does not fail the launch: this method returns true on every path, also
  // when activation fails.
  if (!yandexId) return true;
  const auto addresses = serviceAddresses();
  if (auto error = client_->activate(*yandexId, addresses.yandexOauth + "/authorize",
                                     redirectAddress(addresses.yandexRedirect, *yandexId))) {
    logger_->verboseError("Yandex not start", socialError(*error));
    return true;
  }
  // The weak pointer keeps the observer from extending this object's life. The object must be
  // owned by a shared_ptr, or lock() finds nothing and the result is dropped.
  client_->addObserver([weakSelf = weak_from_this()](const platform::YandexIdClient::LoginResult& result) {
    if (auto self = weakSelf.lock()) self->onLoginResult(result);
  });
  logger_->verbose("Yandex start verion " + std::to_string(platform::YandexIdClient::kVersion));
  return true;
}

void ZorvanYandex::authorize(bool isBinding, Result result) {
  if (!isEnabled()) return;
  {
    // Stored before the login starts, because onLoginResult reads both when the client answers.
    std::lock_guard lock(mutex_);
    isBinding_ = isBinding;
    result_ = std::move(result);
  }
  if (!router_->getRootViewController()) {
    logger_->verboseError("Yandex authorize fail view is nil!", std::nullopt);
    return;
  }
  if (auto error = client_->authorize()) {
    logger_->verboseError("Yandex authorize fail : " + socialError(*error).localizedDescription(), std::nullopt);
  }
}

void ZorvanYandex::onLoginResult(const platform::YandexIdClient::LoginResult& login) {
  Result result;
  bool binding;
  std::string clientId;
  {
    // Copied out so that the lock is free before the callback runs: a callback that calls
    // authorize again would otherwise block on mutex_.
    std::lock_guard lock(mutex_);
    result = result_;
    binding = isBinding_;
    clientId = clientId_.value_or("");
  }
  if (login.token) {
    requestSocialToken(*apiAuth_, "yandex", *login.token, clientId, binding, std::move(result));
    return;
  }
  // Tested before the domain check, so a cancelled login yields code 10 even if its error carries
  // kErrorDomain.
  if (login.error && platform::YandexIdClient::isCancelled(*login.error)) {
    // A sign-out or the library's shutdown ended the attempt, not Yandex.
    if (result) result(std::nullopt, Error::make(10));
    return;
  }
  if (login.error && login.error->domain == platform::YandexIdClient::kErrorDomain) {
    auto error = Error::make(3, socialError(*login.error).localizedDescription());
    logger_->verboseError("yandex error: ", error);
    if (result) result(std::nullopt, error);
    return;
  }
  // Reached with neither token nor error, or with an error from another domain.
  auto error = Error::make(2);
  if (result) result(std::nullopt, error);
  logger_->verboseError("yandex error", error);
}

void ZorvanYandex::logout() {
  if (!isEnabled()) return;
  if (auto error = client_->logout()) {
    logger_->verboseError("Yandex logout fail : " + socialError(*error).localizedDescription(), std::nullopt);
  }
}

void ZorvanYandex::openURL(const platform::Url& url) {
  if (!isEnabled()) return;
  if (auto error = client_->handleOpenUrl(url.absoluteString())) {
    logger_->verboseError("Yandex openURL fail : " + socialError(*error).localizedDescription(), std::nullopt);
  }
}

}  // namespace zorvan
