/*
 * Signs in through the VK client and exchanges the session's access token. Launch configures the
 * client; authorize stores the callback and binding flag, and onAuthorized collects them with the
 * client id when the client answers. The last session is kept as well, because logout has to pass
 * it to the client.
 */
#include "auth/social/ZorvanVK.h"

#include "auth/social/SocialError.h"
#include "auth/social/SocialRedirect.h"
#include "auth/social/SocialTokenExchange.h"
#include "core/settings/ServiceAddresses.h"
#include "platform/url/Url.h"

namespace zorvan {

bool ZorvanVK::isEnabled() { return jsonConfig_->getString("VKAppID").has_value(); }

void ZorvanVK::setClientId(const std::string& clientId) {
  std::lock_guard lock(mutex_);
  clientId_ = clientId;
}

bool ZorvanVK::didFinishLaunching(platform::Application&, const std::optional<Value>&) {
  const auto appId = jsonConfig_->getString("VKAppID");
  const auto secret = jsonConfig_->getString("VKClientSecret");
  const bool devMode = jsonConfig_->getBool("ZorvanDevMode", false);
  // Without both values the client is left unconfigured and the launch answers false.
  if (!appId || !secret) {
    logger_->verboseError("VKAppID & VKClientSecret not found in config.json", std::nullopt);
    return false;
  }
  const auto addresses = serviceAddresses();
  platform::VkIdClient::Configuration configuration;
  configuration.clientId = *appId;
  configuration.clientSecret = *secret;
  configuration.loggingEnabled = devMode;
  configuration.subscriptionOffers = 2;
  configuration.subscriptionDays = 30;
  configuration.host = addresses.vkId;
  configuration.redirectUri = redirectAddress(addresses.vkRedirect, *appId);
  // A configuration error is only logged; the answer stays true.
  if (auto error = client_->set(configuration)) {
    logger_->verboseError("VK sign-in client could not be initialised", socialError(*error));
  }
  return true;
}

void ZorvanVK::authorize(bool isBinding, Result result) {
  {
    // Stored before the client starts, because onAuthorized reads both fields and takes no
    // callback of its own.
    std::lock_guard lock(mutex_);
    isBinding_ = isBinding;
    snResult_ = std::move(result);
  }
  if (!router_->getRootViewController()) {
    logger_->verboseError("VK getRootViewController is nil", std::nullopt);
    return;
  }
  client_->authorize(platform::VkIdClient::AuthConfiguration{},
                     [weakSelf = weak_from_this()](const auto& session, const auto& error) {
                       if (auto self = weakSelf.lock()) self->onAuthorized(session, error);
                     });
}

void ZorvanVK::onAuthorized(const std::optional<platform::VkIdClient::UserSession>& session,
                            const std::optional<platform::OAuthError>& clientError) {
  Result result;
  bool binding;
  std::string clientId;
  {
    std::lock_guard lock(mutex_);
    // A failed attempt leaves the earlier session in place, so logout can still end it.
    if (session) session_ = session;
    result = snResult_;
    binding = isBinding_;
    clientId = clientId_;
  }
  if (session) {
    // The provider name carries the app id: a VKAppID of "123" gives "vkontakte:123".
    requestSocialToken(*apiAuth_, "vkontakte:" + jsonConfig_->getString("VKAppID", ""), session->accessToken, clientId,
                       binding, std::move(result));
    return;
  }
  // Code 2 remains when the client gave neither a session nor an error; a cancellation becomes 10,
  // and other errors go through socialError.
  Error error = Error::make(2);
  if (clientError) {
    error = clientError->code == platform::VkIdClient::kCancelled ? Error::make(10) : socialError(*clientError);
  }
  logger_->verboseError("VK authorization error", error);
  if (result) result(std::nullopt, error);
}

void ZorvanVK::logout() {
  std::optional<platform::VkIdClient::UserSession> session;
  {
    std::lock_guard lock(mutex_);
    session = session_;
  }
  // The session is set only by a sign-in on this object, so a logout before one just logs.
  if (!session) {
    logger_->verboseError("VK SDK is not session", std::nullopt);
    return;
  }
  // The closure owns what it needs for logging and does not refer to the adapter.
  client_->logout(*session, [logger = logger_.get()](const std::optional<platform::OAuthError>& error) {
    logger->verbose("VK SDK logout " + (error ? socialError(*error).localizedDescription() : std::string("success")));
  });
}

void ZorvanVK::openURL(const platform::Url& url) { client_->open(url.absoluteString()); }

}  // namespace zorvan
