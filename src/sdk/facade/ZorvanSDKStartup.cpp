#include <zorvan/ZorvanModelLocale.h>
#include <zorvan/ZorvanVersion.h>

#include "sdk/facade/ZorvanSDKInstance.h"
#include "platform/device/DeviceFacts.h"
#include "platform/network/Reachability.h"
#include "platform/runtime/RunLoop.h"
#include "platform/secure/SecureStore.h"

namespace zorvan {
namespace {

// The system's own text; its first letter is the Cyrillic "С".
constexpr const char* kClientNotFound = "Сlient is not found";
constexpr platform::Duration kOnlineInterval = platform::seconds(60.0);

}  // namespace

ZorvanSDKInstance::~ZorvanSDKInstance() {
  if (timer_) timer_->invalidate();
}

std::shared_ptr<ZorvanDelegate> ZorvanSDKInstance::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_;
}

std::optional<std::string> ZorvanSDKInstance::clientId() const {
  std::lock_guard lock(mutex_);
  return clientId_;
}

void ZorvanSDKInstance::onMain(std::function<void(ZorvanSDKInstance&)> step) {
  platform::dispatchMain([weakSelf = weak_from_this(), step = std::move(step)] {
    if (auto self = weakSelf.lock()) step(*self);
  });
}

void ZorvanSDKInstance::toGameOnMain(std::function<void(ZorvanDelegate&)> callback) {
  onMain([callback = std::move(callback)](ZorvanSDKInstance& self) {
    if (auto game = self.delegate()) callback(*game);
  });
}

void ZorvanSDKInstance::initialize(const std::shared_ptr<ZorvanDelegate>& delegate,
                                   const std::optional<std::string>& givenClientId) {
  // A start-up that is running or has ended is not started again.
  bool expected = false;
  if (isInitialized() || !starting_.compare_exchange_strong(expected, true)) {
    logger_->verboseError("Sdk is initializes", std::nullopt);
    return;
  }

  auto clientId = givenClientId ? givenClientId : jsonConfig_->getString("ZorvanClientId");
  if (!clientId || clientId->empty()) {
    starting_.store(false);
    logger_->verboseError(kClientNotFound, Error::make(-1, kClientNotFound));
    return;
  }

  logger_->verbose(std::string("initialize ") + kZorvanSdkVersion);
  {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
    clientId_ = clientId;
  }
  auth_->setClientId(*clientId);
  snManager_->setClientId(*clientId);
  // The interfaces, the device's files and the stored token are read on threads of their own from
  // here on, so that the steps below find them ready instead of reading them on this thread.
  platform::startReachabilityProbe();
  platform::deviceFacts();
  platform::standardSecureStore();
  // Read off the main queue while the requests below are under way.
  fontLoader_.preload(bundle_.get(), {"Roboto-Bold", "Roboto-Regular"});

  // Every continuation runs on the main queue, after this command has returned.
  auto weakSelf = weak_from_this();
  std::shared_ptr<ZorvanRequestProtocol> geoip = api_->geoip();
  geoip->execute([weakSelf](const std::shared_ptr<ZorvanModel>& model, const std::optional<Error>& error) {
    if (auto self = weakSelf.lock()) self->onMain([model, error](ZorvanSDKInstance& s) { s.onGeoip(model, error); });
  });
  jsonConfig_->fetch([weakSelf](const std::optional<Error>& error) {
    if (auto self = weakSelf.lock()) self->onMain([error](ZorvanSDKInstance& s) { s.onConfigurationFetched(error); });
  });
  billing_->getProducts(std::nullopt);
}

void ZorvanSDKInstance::onGeoip(const std::shared_ptr<ZorvanModel>& model, const std::optional<Error>& error) {
  if (error) {
    logger_->verboseError("An error get locale", error);
    return;
  }
  if (!model) return;
  auto locale = std::dynamic_pointer_cast<ZorvanModelLocale>(model);
  storageData_->saveString(locale && locale->geoip() ? *locale->geoip() : "EN", "locale");
}

void ZorvanSDKInstance::onConfigurationFetched(const std::optional<Error>& error) {
  if (error) logger_->verboseError("jsonConfig error", error);
  auto skinName = jsonConfig_->getString("ZorvanSkinName");
  if (!skinName || *skinName == "sample") {
    skinManager_->setSkinNameIsEnable(false);
    onSkinReady(std::nullopt);
    return;
  }
  auto weakSelf = weak_from_this();
  // One full load: its style and its image list are one load, which a newer one replaces whole.
  skinManager_->loadFullSkin(*skinName, [weakSelf](const std::optional<Error>& skinError) {
    if (auto self = weakSelf.lock()) self->onMain([skinError](ZorvanSDKInstance& s) { s.onSkinReady(skinError); });
  });
}

void ZorvanSDKInstance::onSkinReady(const std::optional<Error>& error) {
  if (error) logger_->verboseError("skinManager error", error);
  fontLoader_.registerFont("Roboto-Bold", *bundle_, *logger_);
  fontLoader_.registerFont("Roboto-Regular", *bundle_, *logger_);
  auth_->initialized(shared_from_this());
  logger_->verbose("checkToken()");
  auth_->checkToken([weakSelf = weak_from_this()](const std::optional<Error>& tokenError) {
    if (auto self = weakSelf.lock()) self->onMain([tokenError](ZorvanSDKInstance& s) { s.onTokenChecked(tokenError); });
  });
  idfaManager_->checkIDFA(consentGiven());
  toGameOnMain([](ZorvanDelegate& game) { game.zorvanOnInitializeResult(std::nullopt); });
  isInitialized_.store(true);
  starting_.store(false);
  analytics_->trackEvent("sdk_initialized");
  logger_->verbose("sdk finish init");
  startTimer();
}

void ZorvanSDKInstance::onTokenChecked(const std::optional<Error>& error) {
  if (error) {
    logger_->verboseError("checkToken(): ", error);
    if (error->code() == 12) {
      // The stored session was rejected: sign out, then start the sign-in again.
      logout();
      authorize();
    }
    return;
  }
  auto account = auth_->getAccount();
  if (!account) {
    logger_->verboseError("getAccount() returned nil", std::nullopt);
    return;
  }
  sentry_->setAccountData(account);
  analytics_->setUserGameId(account->userGameId());
}

bool ZorvanSDKInstance::consentGiven() {
  const bool gate = jsonConfig_->getBool("ZorvanLicenseAgreementEnabled", true);
  licenseAgreementEnabled_.store(gate);
  return storageData_->loadBool("submit_button") || !gate;
}

void ZorvanSDKInstance::sendEventSdkOnLine() {
  logger_->verbose("send event sdk_online success");
  analytics_->trackEvent("sdk_online");
}

void ZorvanSDKInstance::onRewardedInviteWithReferrer(const std::string& referrer) {
  toGameOnMain([referrer](ZorvanDelegate& game) { game.zorvanOnRewardedInvite(referrer); });
}

void ZorvanSDKInstance::startTimer() {
  // Always the main run loop, whatever thread starts it.
  auto timer = platform::RunLoop::main().scheduleTimer(kOnlineInterval, true,
                                                       [weakSelf = weak_from_this()](platform::Timer&) {
                                                         if (auto self = weakSelf.lock()) self->sendEventSdkOnLine();
                                                       });
  // Invalidating only marks the timer, so it may happen under the lock: one timer runs at most.
  std::lock_guard lock(mutex_);
  if (timer_) timer_->invalidate();
  timer_ = std::move(timer);
}

void ZorvanSDKInstance::stopTimer() {
  std::lock_guard lock(mutex_);
  if (timer_) timer_->invalidate();
  timer_.reset();
}

bool ZorvanSDKInstance::hasOnlineTimer() const {
  std::lock_guard lock(mutex_);
  return timer_ && timer_->isValid();
}

}  // namespace zorvan
