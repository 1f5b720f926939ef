/*
 * Signs in through the browser and exchanges the token that comes back. Launch creates the
 * connection, and authorize stores the callback, flags and scope choice before using it. Each
 * attempt has its own atomic flag, shared by the success, failure and return-to-application paths:
 * whichever sets it first reports, and the others leave quietly.
 */
#include "auth/social/ZorvanOdnoklassniki.h"

#include "auth/social/SocialTokenExchange.h"
#include "auth/social/SocialError.h"
#include "core/settings/ServiceAddresses.h"
#include "platform/runtime/RunLoop.h"
#include "platform/url/Url.h"

namespace zorvan {

// The returned copy keeps the connection alive after the lock is released, even if another launch
// replaces the member meanwhile.
std::shared_ptr<platform::OKConnection> ZorvanOdnoklassniki::connection() const {
  std::lock_guard lock(mutex_);
  return connection_;
}

// Hands out a copy so that the callback runs with the mutex free. The mutex is not recursive: a
// callback that started another sign-in under it would deadlock.
ZorvanSocialAdapterProtocol::Result ZorvanOdnoklassniki::storedResult() const {
  std::lock_guard lock(mutex_);
  return result_;
}

std::vector<std::string> ZorvanOdnoklassniki::commonScope() { return {"LONG_ACCESS_TOKEN"}; }

std::vector<std::string> ZorvanOdnoklassniki::extraScope() {
  return {"VALUABLE_ACCESS", "LONG_ACCESS_TOKEN", "PHOTO_CONTENT", "APP_INVITE"};
}

// Follows the flag that authorize last stored; before the first authorize it is false, which gives
// the common scope.
std::vector<std::string> ZorvanOdnoklassniki::currentScope() {
  bool extra;
  {
    std::lock_guard lock(mutex_);
    extra = extraPermission_;
  }
  return extra ? extraScope() : commonScope();
}

bool ZorvanOdnoklassniki::isEnabled() {
  return jsonConfig_->getString("OdnoklassnikiAppID").has_value() &&
         jsonConfig_->getString("OdnoklassnikiAppKey").has_value();
}

bool ZorvanOdnoklassniki::didFinishLaunching(platform::Application&, const std::optional<Value>&) {
  platform::OKSDKInitSettings settings{jsonConfig_->getString("OdnoklassnikiAppID"),
                                       jsonConfig_->getString("OdnoklassnikiAppKey")};
  // Built before the lock is taken, so the mutex covers just the pointer swap.
  auto made = std::make_shared<platform::OKConnection>(std::move(settings),
                                                       serviceAddresses().okConnect + "/oauth/authorize");
  std::lock_guard lock(mutex_);
  connection_ = std::move(made);
  return true;
}

void ZorvanOdnoklassniki::setClientId(const std::string& clientId) {
  std::lock_guard lock(mutex_);
  clientId_ = clientId;
}

// A null attempt means none is under way; a flag already true means it has reported.
bool ZorvanOdnoklassniki::isAuthStarted() const {
  std::lock_guard lock(mutex_);
  return attempt_ && !attempt_->load();
}

// Compares pointers, so a late end cannot erase a newer attempt: if A ends after B was stored,
// attempt_ is B and stays.
void ZorvanOdnoklassniki::endAttempt(const AttemptEnded& attempt) {
  std::lock_guard lock(mutex_);
  if (attempt_ == attempt) attempt_.reset();
}

void ZorvanOdnoklassniki::authorize(bool isBinding, Result result) {
  const bool extra = jsonConfig_->getBool("TarvoSnExtraPermission");
  {
    std::lock_guard lock(mutex_);
    isBinding_ = isBinding;
    extraPermission_ = extra;
    result_ = std::move(result);
  }
  if (!isEnabled()) return;  // the sign-in screen offers OK only when it is enabled
  auto attempt = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard lock(mutex_);
    attempt_ = attempt;
  }
  auto okConnection = connection();
  if (!okConnection) {
    attempt->store(true);
    endAttempt(attempt);
    if (auto stored = storedResult()) stored(std::nullopt, Error(platform::OKConnection::kSdkDomain, 1));
    return;
  }
  // A browser attempt still open ends first, with code 3, through its own error callback.
  std::weak_ptr<ZorvanOdnoklassniki> weakSelf = weak_from_this();
  okConnection->authorize(
      currentScope(),
      [weakSelf, attempt](const std::vector<std::string>& tokenAndSecret) {
        auto self = weakSelf.lock();
        // exchange returns the previous value: the first path to arrive gets false and goes on, a
        // later one gets true and stops.
        if (!self || attempt->exchange(true)) return;
        self->endAttempt(attempt);
        self->requestGetToken(tokenAndSecret.at(0), self->storedResult());
      },
      [weakSelf, attempt](const platform::OAuthError& error) {
        // The failure is handled in a later turn of the main loop, so the flag is tested then, not
        // when the connection reports.
        platform::RunLoop::main().post([weakSelf, attempt, error] {
          auto self = weakSelf.lock();
          if (!self || attempt->exchange(true)) return;
          self->endAttempt(attempt);
          if (auto stored = self->storedResult()) stored(std::nullopt, socialError(error));
        });
      });
}

void ZorvanOdnoklassniki::requestGetToken(const std::string& token, Result result) {
  std::string clientId;
  bool binding;
  {
    std::lock_guard lock(mutex_);
    clientId = clientId_.value_or("");
    binding = isBinding_;
  }
  requestSocialToken(*apiAuth_, "odnoklassniki", token, clientId, binding, std::move(result));
}

void ZorvanOdnoklassniki::applicationDidBecomeActive() {
  AttemptEnded attempt;
  {
    std::lock_guard lock(mutex_);
    // Taking the attempt out under the lock makes a second activation find null and do nothing.
    attempt = std::exchange(attempt_, nullptr);
  }
  // The flag must be set before cancel(), so that an error raised by the cancellation finds it
  // true and does not report again.
  if (!attempt || attempt->exchange(true)) return;
  // The player came back without the redirect: the attempt ends, and a late redirect is ignored.
  if (auto okConnection = connection()) okConnection->cancel();
  if (auto stored = storedResult()) stored(std::nullopt, Error::make(10));
}

void ZorvanOdnoklassniki::openURL(const platform::Url& url) {
  if (auto okConnection = connection()) okConnection->handleRedirect(url.absoluteString());
}

void ZorvanOdnoklassniki::logout() {
  if (!isEnabled()) return;
  if (auto okConnection = connection()) okConnection->clearSession();
}

}  // namespace zorvan
