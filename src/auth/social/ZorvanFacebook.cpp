/*
 * Runs Facebook Login and trades its access token for a session token. Launch hands the client its
 * app id and addresses; authorize then stores the binding flag, and requestGetToken reads it back
 * with the client id once the login has succeeded. The caller's callback travels inside the login
 * closure instead of a member.
 */
#include "auth/social/ZorvanFacebook.h"

#include "auth/social/SocialError.h"
#include "auth/social/SocialRedirect.h"
#include "auth/social/SocialTokenExchange.h"
#include "core/settings/ServiceAddresses.h"
#include "platform/url/Url.h"

namespace zorvan {
namespace {
const std::vector<std::string> kPermissions = {"user_friends", "public_profile", "email"};
}

// With no stored locale the answer is "EN", so an unknown country does not count as "RU".
std::string ZorvanFacebook::country() { return storageData_->loadString("locale").value_or("EN"); }

bool ZorvanFacebook::isEnabled() {
  return jsonConfig_->getBool("ZorvanFacebookEnabled", false) && country() != "RU" &&
         !jsonConfig_->getString("FacebookAppID", "").empty();
}

void ZorvanFacebook::setClientId(const std::string& clientId) {
  std::lock_guard lock(mutex_);
  clientId_ = clientId;
}

bool ZorvanFacebook::didFinishLaunching(platform::Application&, const std::optional<Value>&) {
  const std::string appId = jsonConfig_->getString("FacebookAppID", "");
  if (appId.empty()) {
    logger_->verbose("ZorvanFacebookEnabled is nil or epmty!");
    return false;
  }
  if (country() == "RU") {
    logger_->verbose("Facebook disable locacle RU!");
    return false;
  }
  const auto addresses = serviceAddresses();
  return client_->didFinishLaunching(appId, addresses.facebookWww + "/v18.0/dialog/oauth",
                                     redirectAddress(addresses.facebookRedirect, appId));
}

void ZorvanFacebook::authorize(bool isBinding, Result result) {
  {
    std::lock_guard lock(mutex_);
    isBinding_ = isBinding;
  }
  if (!client_->canLogIn(kPermissions)) {
    if (result) result(std::nullopt, Error::make(2));
    return;
  }
  // The closure holds the adapter weakly, so an unfinished login does not keep it alive, and holds
  // its own copy of the result, so it can answer without the adapter.
  client_->logIn(kPermissions, [weakSelf = weak_from_this(), result](const platform::FacebookLoginClient::LoginResult& login) {
    using Kind = platform::FacebookLoginClient::LoginResult::Kind;
    if (!result) return;
    switch (login.kind) {
      case Kind::success:
        // A success without a token leaves nothing to exchange and ends with code 12.
        if (!login.accessToken) {
          result(std::nullopt, Error::make(12));
        } else if (auto self = weakSelf.lock()) {
          self->requestGetToken(*login.accessToken, result);
        } else {
          // The adapter is gone with the library: the attempt still ends once.
          result(std::nullopt, Error::make(10));
        }
        return;
      case Kind::failure:
        // A failure that carries no error gets code 2, the same as a login that could not start.
        result(std::nullopt, login.error ? socialError(*login.error) : Error::make(2));
        return;
      case Kind::cancelled:
        result(std::nullopt, Error::make(10));
        return;
    }
  });
}

void ZorvanFacebook::requestGetToken(const std::string& token, Result result) {
  std::string clientId;
  bool binding;
  {
    // Both values are copied under the lock, which is released before the request is made.
    std::lock_guard lock(mutex_);
    clientId = clientId_.value_or("");
    binding = isBinding_;
  }
  requestSocialToken(*apiAuth_, "facebook", token, clientId, binding, std::move(result));
}

void ZorvanFacebook::logout() {
  if (isEnabled()) {
    client_->logOut();
  } else {
    // The country may have turned Facebook off after its page was opened: that attempt still ends.
    client_->cancelLogIn();
  }
}

void ZorvanFacebook::openURL(const platform::Url& url) { client_->handleOpenUrl(url.absoluteString()); }

bool ZorvanFacebook::isEnabledInviteFriends() { return client_->currentAccessToken().has_value(); }

}  // namespace zorvan
