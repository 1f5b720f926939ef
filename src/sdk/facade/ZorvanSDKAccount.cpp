#include "sdk/facade/ZorvanSDKInstance.h"

#include "presentation/router/ScreenUnavailable.h"

namespace zorvan {

void ZorvanSDKInstance::authorize() {
  crash_->crashLog("Zorvan", "authorize");
  logger_->verbose("call authorize()");
  analytics_->trackEvent("sdk_call_authorize");
  // Until the player accepts the licence agreement, sign-in waits behind its screen;
  // accepting it runs this command again.
  if (!consentGiven()) {
    showEULAForSignIn();
    return;
  }
  auth_->startAuth();
}

void ZorvanSDKInstance::showEULAForSignIn() {
  if (!canPresentScreen(*router_)) {
    // The sign-in this agreement stands before ends here, and the game hears so.
    logger_->verboseError("authorize: " + kScreenUnavailable, screenUnavailableError());
    onAuthComplete(std::nullopt, screenUnavailableError());
    return;
  }
  router_->showEULAView();
}

void ZorvanSDKInstance::logout() {
  sentry_->logout();
  analytics_->trackEvent("sdk_account_logout");
  // A refused sign-out (offline, not initialised) reaches the game as its sign-in refusal only.
  if (!auth_->logout()) return;
  toGameOnMain([](ZorvanDelegate& game) { game.zorvanOnLogout(); });
}

void ZorvanSDKInstance::conversionData(const std::optional<Value>& data) {
  if (!data) return;
  toGameOnMain([data = *data](ZorvanDelegate& game) { game.zorvanOnGetAnalyticsWithConversionData(data); });
}

void ZorvanSDKInstance::onAuthComplete(const std::optional<ZorvanToken>& token, const std::optional<Error>& error) {
  analytics_->trackEvent("sdk_account_login");
  if (auto game = delegate()) game->zorvanOnAuthorizeWithResult(token, error);
}

void ZorvanSDKInstance::onAccountDataComplete(const std::optional<ZorvanAccountData>& account,
                                              const std::optional<Error>& error) {
  if (auto game = delegate()) game->zorvanOnGetAccountWithResult(account, error);
  if (!account) return;
  sentry_->setAccountData(account);
  notification_->didSignIn(*account);
  analytics_->setUserGameId(account->userGameId());
  if (account->displayName()) analytics_->tikTok()->setDisplayName(*account->displayName());
  const std::string name = account->isGuest() ? bundle_->string("guest") : account->displayName().value_or("-");
  router_->showToastView(bundle_->string("welcome") + " " + name + "!");
}

}  // namespace zorvan
