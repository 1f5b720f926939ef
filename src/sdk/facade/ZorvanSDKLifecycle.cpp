#include "sdk/facade/ZorvanSDKInstance.h"

#include <chrono>

#include "core/settings/ServiceAddresses.h"
#include "platform/application/UserActivity.h"

namespace zorvan {
namespace {

constexpr const char* kPaymentReturnPath = "/payment_callback_success";

// Only the billing service's production host may end a web payment.
bool isPaymentReturn(const platform::UserActivity& activity) {
  if (activity.activityType != platform::kUserActivityTypeBrowsingWeb || !activity.webpageURL) return false;
  auto billing = platform::Url::parse(serviceAddresses().billingProd);
  auto host = activity.webpageURL->host();
  return billing && billing->host() && host && *host == *billing->host() &&
         activity.webpageURL->path().rfind(kPaymentReturnPath, 0) == 0;
}

// A status as the log shows an optional value.
std::string describe(const std::optional<std::string>& status) {
  return status ? "Optional(\"" + *status + "\")" : "nil";
}

}  // namespace

bool ZorvanSDKInstance::didFinishLaunching(platform::Application& application, const std::optional<Value>& options) {
  // What the hook reads of user defaults is kept where the next launch reads it first, so that
  // the next hook does not wait for the rest of the store.
  storageData_->noteLaunchReads(true);
  if (auto error = logCollector_->start()) logger_->verboseError("log collector error", error);
  sentry_->didFinishLaunching(consentGiven());

  auto firebase = firebase_.get();
  if (firebase->bundle()->mainPath("GoogleService-Info", "plist") && !firebase->initialized()) {
    firebase->setInitialized(true);
    firebase->configureDefaultApp();
  }
  crash_->didFinishLaunching();

  billing_->setCommerceEvents([weakSelf = weak_from_this()](const std::shared_ptr<ZorvanPurchase>& purchase) {
    if (auto self = weakSelf.lock()) self->commerceEvents(purchase);
  });
  billing_->observePaymentQueue();
  billing_->setIsInitialized(true);

  analytics_->initialize(consentGiven(), [weakSelf = weak_from_this()](const std::optional<Value>& data) {
    if (auto self = weakSelf.lock()) self->conversionData(data);
  });
  logger_->didFinishLaunching();
  notification_->didFinishLaunching(application, [weakSelf = weak_from_this()](const std::shared_ptr<ZorvanMessage>& message) {
    if (auto self = weakSelf.lock()) {
      self->toGameOnMain([message](ZorvanDelegate& game) { game.zorvanOnPushMessageReceived(message); });
    }
  });
  logger_->verbose("didFinishLaunchingWithOptions()");
  const bool answer = snManager_->didFinishLaunching(application, options);
  storageData_->noteLaunchReads(false);
  return answer;
}

void ZorvanSDKInstance::didReceiveRemoteNotification(
    const Value& payload, std::function<void(platform::BackgroundFetchResult)> completionHandler) {
  auto notification = notification_.get();
  if (!notification->enabled()) {
    // The system waits for every completion handler it hands out, push or not.
    if (completionHandler) completionHandler(platform::BackgroundFetchResult::noData);
    return;
  }
  notification->pushNotification()->didReceiveRemoteNotification(payload, std::move(completionHandler));
}

void ZorvanSDKInstance::openUrl(const std::optional<platform::Url>& url) {
  if (!url) {
    logger_->verbose("OpenUrl is nil");
    return;
  }
  auto referrer = url->resourceSpecifier();
  if (!referrer.empty()) onRewardedInviteWithReferrer(referrer);
  snManager_->openURL(*url);
}

void ZorvanSDKInstance::userActivity(const platform::UserActivity& activity) {
  // Whatever the activity, the following activation must not report a cancelled payment.
  xsollaBilling_->setStartPay(false);
  logger_->verbose("userActivity : " + activity.activityType);
  if (isPaymentReturn(activity)) {
    auto status = activity.webpageURL->queryValue("status");
    if (auto game = delegate()) game->zorvanOnPurchaseXsollaResult(status, std::nullopt);
    logger_->verbose("userActivity status: " + describe(status));
    return;
  }
  auto error = Error::make(2);
  if (auto game = delegate()) game->zorvanOnPurchaseXsollaResult(std::nullopt, error);
  logger_->verboseError("userActivity", error);
}

void ZorvanSDKInstance::didBecomeActive() {
  auto xsolla = xsollaBilling_.get();
  if (xsolla->startPay()) {
    // The pay-station page was left without its return link.
    xsolla->setStartPay(false);
    xsolla->purchaseFailed(Error::make(10));
  }
  snManager_->ok()->applicationDidBecomeActive();
  idfaManager_->applicationDidBecomeActive();
  // Purchases the billing service could not confirm yet are tried again at once.
  billing_->retryUnconfirmed();
}

void ZorvanSDKInstance::didEnterBackground() {
  analytics_->trackEvent("sdk_app_hidden");
  stopTimer();
}

void ZorvanSDKInstance::willEnterForeground() {
  analytics_->applicationWillEnterForeground();
  startTimer();
}

void ZorvanSDKInstance::willTerminate() {
  logCollector_->logRedirector()->stop();
  analytics_->trackEvent("sdk_app_closed");
  // A send would not outlive the process: what waits for the fan-out goes to the buffer instead,
  // before the stores are flushed, and out with the next launch.
  constexpr std::chrono::milliseconds kHandOverTime{1000};
  analytics_->keepQueuedEventsForNextLaunch(kHandOverTime);
  stopTimer();
}

platform::InterfaceOrientationMask ZorvanSDKInstance::supportedInterfaceOrientations() {
  using Mask = platform::InterfaceOrientationMask;
  const bool horizontal = jsonConfig_->getBool("ZorvanScreenLockHorizontal", true);
  const bool vertical = jsonConfig_->getBool("ZorvanScreenLockVertical", true);
  if (vertical && !horizontal) return Mask::landscape;
  if (!vertical && horizontal) return Mask::portrait;
  return Mask::allButUpsideDown;
}

}  // namespace zorvan
