/*
 * Runs sign-in from the first request to the stored session. Commands first pass refused(), then
 * go to a stored token, a screen, a provider or the guest request, and the outcomes of the token,
 * provider and guest paths meet in authComplete(). That method rejects unusable tokens, tells the
 * listener, requests the account and stores the token. Storage holds the session between calls,
 * and the "last_init" stamp is shared by the start, guest and sign-out steps. Asynchronous answers
 * hold the service weakly, so they do not keep it alive.
 */
#include "auth/service/ZorvanAuthorizeService.h"

#include <zorvan/ZorvanInterCodeError.h>
#include <zorvan/ZorvanModelAccount.h>
#include <zorvan/ZorvanModelFlashToken.h>
#include <zorvan/ZorvanModelToken.h>

#include "core/device/Device.h"
#include "presentation/router/ScreenUnavailable.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"

namespace zorvan {
namespace {

// A session the library can use: an access token that is neither missing, empty nor "-".
bool usable(const std::optional<ZorvanToken>& token) {
  // Both optionals are tested before the text is read, so an absent token and a token without text
  // give false instead of an invalid dereference.
  if (!token || !token->accessToken()) return false;
  const std::string& access = *token->accessToken();
  return !access.empty() && access != "-";
}

double now() { return platform::clock()->secondsSince1970(); }

// Runs the step at once on the main thread, else on the main queue's next turn.
void onMain(std::function<void()> step) {
  // On the main thread the step has finished by the time this returns; from another thread it has
  // only been queued, so callers must not rely on its effects yet.
  auto& main = platform::RunLoop::main();
  if (main.isMainThread()) {
    step();
  } else {
    main.post(std::move(step));
  }
}

}  // namespace

void ZorvanAuthorizeService::setClientId(const std::string& clientId) {
  std::lock_guard lock(mutex_);
  clientId_ = clientId;
}

std::optional<std::string> ZorvanAuthorizeService::clientId() const {
  std::lock_guard lock(mutex_);
  return clientId_;
}

// Locking the weak pointer gives the caller a strong reference that keeps the listener alive for
// the length of the call. Null means that no listener was set or that it is gone, so callers test
// the result.
std::shared_ptr<ZorvanAuthorizeProtokol> ZorvanAuthorizeService::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_.lock();
}

std::shared_ptr<ZorvanAchievement> ZorvanAuthorizeService::achievements() const {
  std::lock_guard lock(mutex_);
  return achievements_;
}

// A value of 0 is read as "not stamped yet"; initialized() then writes the first stamp and leaves
// any other value alone.
double ZorvanAuthorizeService::lastInit() { return storageData_->loadDouble("last_init"); }
void ZorvanAuthorizeService::stampLastInit() { storageData_->saveDouble(now(), "last_init"); }

void ZorvanAuthorizeService::initialized(const std::shared_ptr<ZorvanAuthorizeProtokol>& delegate) {
  {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
  }
  // Set after the delegate is stored: a thread that sees the flag and passes refused() then finds
  // the listener in place.
  isInitialized_.store(true);
  if (lastInit() == 0) stampLastInit();
  auto evaluator = std::make_shared<ZorvanAchievement>(jsonConfig_.get(), storageData_.get());
  std::shared_ptr<ZorvanAchievement> replaced;
  {
    std::lock_guard lock(mutex_);
    // The old evaluator is only swapped out under the lock and is invalidated after it is
    // released, because the mutex is not held while calling into other objects.
    replaced = std::exchange(achievements_, evaluator);
  }
  // A replaced evaluator must never write its flags again.
  if (replaced) replaced->invalidate();
  evaluator->scheduleTimer();
}

// The connection is tested first, so a call made offline before initialisation reports 9, not 7.
// On true the listener's report is already on its way, and the caller must simply stop.
bool ZorvanAuthorizeService::refused() {
  std::optional<Error> error;
  std::string text;
  if (!connectionManager_->internetConnected()) {
    error = Error::make(9);
    text = "Authorize service: problems with an internet connection! ";
  } else if (!isInitialized_.load()) {
    error = Error::make(7);
    text = "Authorize service: Sdk initialize hasn't finished! ";
  } else {
    return false;
  }
  logger_->verboseError(text, error);
  report(std::nullopt, error);
  return true;
}

// The listener is looked up when the step runs, not when it is queued, so a listener replaced in
// between gets the report instead of the old one.
void ZorvanAuthorizeService::report(const std::optional<ZorvanToken>& token, const std::optional<Error>& error) {
  onMain([weakSelf = weak_from_this(), token, error] {
    auto self = weakSelf.lock();
    if (!self) return;
    if (auto d = self->delegate()) d->onAuthComplete(token, error);
  });
}

void ZorvanAuthorizeService::startAuth() {
  // Cleared before the refusal test, so even a refused start ends an earlier binding attempt. The
  // retry in authComplete() reads this flag.
  isBinding_.store(false);
  if (refused()) return;
  // A stored token takes the same path as a new one, so it is tested again and the account is
  // requested anew. It equals the saved token there, so the saved account record is kept
  // meanwhile.
  if (auto token = storageData_->loadTokenFromDefaults()) {
    authComplete(token, std::nullopt);
    return;
  }
  if (!isAutoLogin()) {
    if (!canPresentScreen(*router_)) {
      // The sign-in screen has nowhere to go up: the attempt ends here, and the game hears so.
      logger_->verboseError("Authorize service: " + kScreenUnavailable, screenUnavailableError());
      authComplete(std::nullopt, screenUnavailableError());
      return;
    }
    router_->showAuthView(false);
    return;
  }
  guestSignIn();
}

bool ZorvanAuthorizeService::isAutoLogin() {
  return jsonConfig_->getBool("ZorvanAutologinEnabled", false) && lastInit() == 0;
}

void ZorvanAuthorizeService::startBinding(bool isBinding) {
  isBinding_.store(isBinding);
  if (refused()) return;
  // A plain sign-in clears the current session before the screen opens; binding keeps it, since
  // the new identity is to be joined to it.
  if (!isBinding) logout();
  router_->showAuthView(isBinding);
}

void ZorvanAuthorizeService::auth(ZorvanSNType snType) {
  const bool guestFlag = loadGuest();
  if (refused()) return;
  switch (snType) {
    case ZorvanSNType::tarvo:
      router_->showAuthTarvoView(guestFlag, clientId().value_or(""));
      return;
    case ZorvanSNType::guest:
      guestSignIn();
      return;
    default:
      break;
  }
  // Guest and tarvo returned above, so just the other types reach the manager. The flag tells it
  // whether the stored account is a guest; with no stored account it is false.
  snManager_->authorize(guestFlag, snType,
                        [weakSelf = weak_from_this()](const std::optional<ZorvanToken>& token,
                                                      const std::optional<Error>& error) {
                          if (auto self = weakSelf.lock()) self->authComplete(token, error);
                        });
}

void ZorvanAuthorizeService::guestSignIn() {
  auto stored = storageData_->loadAccountDataFromDefaults();
  if (stored && stored->isGuest() && jsonConfig_->getBool("ZorvanGuestTimeoutEnabled", false) && lastInit() < now()) {
    stampLastInit();
    router_->dismiss();
    router_->showAttentionView();
    return;
  }
  if (auto evaluator = achievements()) evaluator->start();
  stampLastInit();
  logger_->verbose("guestAuthorizeAction");
  crash_->crashLog("Zorvan", "guest  action");
  router_->showLoadingView();
  auto request = api_->signIn(clientId().value_or(""), deviceId().value_or(""));
  request->execute([weakSelf = weak_from_this()](const std::shared_ptr<ZorvanModel>& model,
                                                 const std::optional<Error>& error) {
    auto self = weakSelf.lock();
    if (!self) return;
    std::optional<ZorvanToken> token;
    // A missing model or one of another type casts to null and leaves the token empty. If no error
    // came either, authComplete() turns that into error 2.
    if (auto tokenModel = std::dynamic_pointer_cast<ZorvanModelToken>(model)) token = tokenModel->token();
    self->authComplete(token, error);
  });
}

// Ends an attempt in one of three ways: a failure whose code ZorvanInterCodeError knows opens the
// attention screen, another failure goes to the listener, and a usable token becomes the stored
// session. For example, a token of "-" without an error becomes failure 12 and is never stored.
void ZorvanAuthorizeService::authComplete(const std::optional<ZorvanToken>& token, const std::optional<Error>& error) {
  auto& main = platform::RunLoop::main();
  if (!main.isMainThread()) {
    // Provider clients may answer on a thread of their own; the router and the game hear it here.
    main.post([weakSelf = weak_from_this(), token, error] {
      if (auto self = weakSelf.lock()) self->authComplete(token, error);
    });
    return;
  }
  router_->dismissLoading();
  std::optional<Error> failure = error;
  // Nothing to store is never a success: no answer at all, or a token without a usable session.
  if (!failure && !token) failure = Error::make(2);
  // Tested after the missing-token case, so no token at all gives 2 and this gives 12. An error
  // that came with the answer is kept over both.
  if (!failure && !usable(token)) failure = Error::make(12);
  if (failure) {
    crash_->recordError(*failure);
    if (auto known = ZorvanInterCodeError::fromRawValue(failure->code())) {
      // The listener is not called on this path. The screen's callback reopens sign-in, reading
      // the binding flag at that moment so that a binding attempt stays one.
      router_->showAttentionAuthView(*known, [weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock()) self->router_->showAuthView(self->isBinding());
      });
      return;
    }
    if (auto d = delegate()) d->onAuthComplete(std::nullopt, failure);
    return;
  }
  if (auto d = delegate()) d->onAuthComplete(token, std::nullopt);
  // Another player's record must not pass for this session's account if its request fails.
  auto previous = storageData_->loadTokenFromDefaults();
  // Compares with the token saved earlier, so it must come before the save at the end. If "A" was
  // saved and "B" arrives, the account record is cleared; if "A" arrives again, it stays.
  if (!previous || previous->accessToken() != token->accessToken()) storageData_->saveAccountDataToDefaults(std::nullopt);
  sendAccountRequest(*token, [weakSelf = weak_from_this()](const std::optional<ZorvanAccountData>& account,
                                                           const std::optional<Error>& accountError) {
    auto self = weakSelf.lock();
    if (!self) return;
    if (auto d = self->delegate()) d->onAccountDataComplete(account, accountError);
  });
  storageData_->saveTokenToDefaults(token);
}

void ZorvanAuthorizeService::sendAccountRequest(const ZorvanToken& token, AccountCompletion completion) {
  getAccount(token, std::move(completion));
}

// The callback runs even if the service is gone by then; only saving the account is skipped. The
// request is captured because its parse result is needed once the answer arrives. On failure the
// stored account is left as it was.
void ZorvanAuthorizeService::getAccount(const std::optional<ZorvanToken>& token, AccountCompletion callback) {
  auto request = api_->getAccount(token);
  request->execute([weakSelf = weak_from_this(), request, callback = std::move(callback)](
                       const std::shared_ptr<ZorvanModel>& model, const std::optional<Error>& error) {
    auto self = weakSelf.lock();
    std::optional<ZorvanAccountData> account;
    std::optional<Error> failure = error;
    auto accountModel = std::dynamic_pointer_cast<ZorvanModelAccount>(model);
    // An answer without its user_game_id is no account.
    if (!failure && (!accountModel || request->parsedCompletely() != true)) failure = Error::make(6);
    if (!failure) {
      account = ZorvanAccountData(*accountModel);
      if (self) self->storageData_->saveAccountDataToDefaults(account);
    }
    if (callback) callback(account, failure);
  });
}

// Goes straight to the listener and bypasses authComplete(), so a cancel is neither recorded as an
// error nor answered with the attention screen.
void ZorvanAuthorizeService::authCanceled() { report(std::nullopt, Error::make(10)); }

bool ZorvanAuthorizeService::logout() {
  if (refused()) return false;
  if (auto evaluator = achievements(); evaluator && evaluator->enabled()) evaluator->userTiming()->stop();
  if (auto token = storageData_->loadTokenFromDefaults()) {
    // The stored token is needed for this call, so it comes before the clearing below. The answer
    // is ignored: the local sign-out does not wait for the server or depend on it.
    api_->logout(*token)->execute([](const std::shared_ptr<ZorvanModel>&, const std::optional<Error>&) {});
  }
  stampLastInit();
  snManager_->logoutAll();
  storageData_->saveTokenToDefaults(std::nullopt);
  storageData_->saveAccountDataToDefaults(std::nullopt);
  return true;
}

bool ZorvanAuthorizeService::checkGuestSessionTimeout() {
  return jsonConfig_->getBool("ZorvanGuestTimeoutEnabled", false) && lastInit() < now();
}

bool ZorvanAuthorizeService::loadGuest() {
  auto account = storageData_->loadAccountDataFromDefaults();
  return account && account->isGuest();
}

// Presence alone is tested here; authComplete() stores a token only after usable() has accepted
// it.
bool ZorvanAuthorizeService::isLoggedIn() { return storageData_->loadTokenFromDefaults().has_value(); }
std::optional<ZorvanAccountData> ZorvanAuthorizeService::getAccount() { return storageData_->loadAccountDataFromDefaults(); }
std::optional<ZorvanToken> ZorvanAuthorizeService::getToken() { return storageData_->loadTokenFromDefaults(); }
std::optional<ZorvanToken> ZorvanAuthorizeService::loadToken() { return getToken(); }

void ZorvanAuthorizeService::checkToken(ErrorCompletion completion) {
  auto token = storageData_->loadTokenFromDefaults();
  if (!token) return;
  // Goes through getAccount(), so a successful check also refreshes the stored account.
  getAccount(token, [completion = std::move(completion)](const std::optional<ZorvanAccountData>&,
                                                         const std::optional<Error>& error) {
    if (completion) completion(error);
  });
}

void ZorvanAuthorizeService::deleteAccount(const ZorvanToken& token, ErrorCompletion result) {
  api_->deleteAccount(clientId().value_or(""), token)
      ->execute([weakSelf = weak_from_this(), result = std::move(result)](const std::shared_ptr<ZorvanModel>&,
                                                                          const std::optional<Error>& error) {
        if (!error) {
          // The local session ends only after the server confirms the deletion, and before the
          // result is reported. After an error the player stays signed in.
          if (auto self = weakSelf.lock()) self->logout();
        }
        if (result) result(error);
      });
}

void ZorvanAuthorizeService::deleteProgresses(const ZorvanToken& token, ErrorCompletion result) {
  api_->deleteProgresses(token)->execute(
      [weakSelf = weak_from_this(), result = std::move(result)](const std::shared_ptr<ZorvanModel>&,
                                                                const std::optional<Error>& error) {
        if (!error) {
          if (auto self = weakSelf.lock()) {
            // Uses the listener's sign-out rather than this class's logout(), and runs it before
            // the result is reported. After an error it is skipped.
            if (auto d = self->delegate()) d->logout();
          }
        }
        if (result) result(error);
      });
}

void ZorvanAuthorizeService::getFlashToken(FlashTokenCompletion result) {
  auto token = storageData_->loadTokenFromDefaults();
  // Without a usable token the result comes at once, on the calling thread, and no request is
  // sent. Past this test the access token can be dereferenced.
  if (!usable(token)) {
    if (result) result(std::nullopt, Error::make(12));
    return;
  }
  api_->flashToken(*token->accessToken())
      ->execute([result = std::move(result)](const std::shared_ptr<ZorvanModel>& model,
                                             const std::optional<Error>& error) {
        if (!result) return;
        if (error) {
          result(std::nullopt, error);
          return;
        }
        auto flash = std::dynamic_pointer_cast<ZorvanModelFlashToken>(model);
        // An answer of another type or without a token also counts as 12, so the result carries
        // either a token or an error.
        if (!flash || !flash->token()) {
          result(std::nullopt, Error::make(12));
          return;
        }
        result(flash->token(), std::nullopt);
      });
}

}  // namespace zorvan
