/*
 * Answers the game's account queries from the authorize service and runs its profile and deletion
 * commands. Both deletions take the same path: load the stored token, report code 12 at once if
 * there is none, otherwise let the authorize service delete and relay its completion. That
 * completion holds the facade weakly, so a result arriving after the facade is gone is dropped.
 */
#include "sdk/facade/ZorvanSDKInstance.h"

namespace zorvan {

void ZorvanSDKInstance::showProfile() {
  crash_->crashLog("Zorvan", "show profile");
  logger_->verbose("call showProfile()");
  // Consent is checked before the sign-in state, so even a signed-in player meets the agreement
  // first.
  if (!consentGiven()) {
    showEULAForSignIn();
    return;
  }
  if (auth_->isLoggedIn()) {
    analytics_->trackEvent("sdk_profile_open");
    router_->showProfileView();
    return;
  }
  auth_->startAuth();
}

bool ZorvanSDKInstance::isLoggedIn() { return auth_->isLoggedIn(); }
std::optional<ZorvanToken> ZorvanSDKInstance::getToken() { return auth_->getToken(); }
std::optional<ZorvanAccountData> ZorvanSDKInstance::getAccountData() { return auth_->getAccount(); }

void ZorvanSDKInstance::deleteAccount() {
  analytics_->trackEvent("sdk_delete_account");
  auto token = storageData_->loadTokenFromDefaults();
  if (!token) {
    // A game waiting for its callback must hear that nobody is signed in.
    if (auto game = delegate()) game->zorvanOnDeleteAccountResult(Error::make(12));
    return;
  }
  auth_->deleteAccount(*token, [weakSelf = weak_from_this()](const std::optional<Error>& error) {
    auto self = weakSelf.lock();
    if (!self) return;
    // The delegate is looked up when the result arrives, so one set in the meantime receives it.
    if (auto game = self->delegate()) game->zorvanOnDeleteAccountResult(error);
  });
}

void ZorvanSDKInstance::deleteProgresses() {
  analytics_->trackEvent("sdk_delete_progresses");
  auto token = storageData_->loadTokenFromDefaults();
  if (!token) {
    if (auto game = delegate()) game->zorvanOnDeleteProgressesResult(Error::make(12));
    return;
  }
  auth_->deleteProgresses(*token, [weakSelf = weak_from_this()](const std::optional<Error>& error) {
    auto self = weakSelf.lock();
    if (!self) return;
    if (auto game = self->delegate()) game->zorvanOnDeleteProgressesResult(error);
  });
}

}  // namespace zorvan
