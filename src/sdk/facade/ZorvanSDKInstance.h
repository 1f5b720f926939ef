#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <zorvan/ZorvanApiDataProtocol.h>
#include <zorvan/ZorvanDelegate.h>

#include "auth/service/ZorvanAuthorizeServiceProtocol.h"
#include "auth/social/ZorvanSNManager.h"
#include "commerce/billing/ZorvanBilling.h"
#include "commerce/xsolla/ZorvanXsollaBilling.h"
#include "core/config/ZorvanBundleProtocol.h"
#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/container/Lazy.h"
#include "core/handoff/HandOff.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "core/storage/ZorvanStorageDataProtocol.h"
#include "platform/application/BackgroundFetchResult.h"
#include "platform/application/InterfaceOrientationMask.h"
#include "platform/runtime/Timer.h"
#include "platform/url/Url.h"
#include "presentation/fonts/FontLoader.h"
#include "presentation/router/ZorvanRouterDelegate.h"
#include "presentation/router/ZorvanRouterProtocol.h"
#include "presentation/skin/ZorvanSkinManager.h"
#include "telemetry/analytics/ZorvanAnalytics.h"
#include "telemetry/consent/ZorvanIDFAManagerProtocol.h"
#include "telemetry/crash/ZorvanCrashReportProtocol.h"
#include "telemetry/crash/ZorvanSentryProtocol.h"
#include "telemetry/firebase/ZorvanFirebase.h"
#include "telemetry/logs/ZorvanLogCollector.h"
#include "telemetry/push/ZorvanPushNotification.h"

namespace zorvan {

namespace platform {
class Application;
struct UserActivity;
}  // namespace platform

// The shared facade behind ZorvanSDK's class operations: it orders the start-up, forwards the
// application's events to the services and turns the services' results into the game's callbacks.
// Its collaborators are resolved from the container on first use.
class ZorvanSDKInstance : public ZorvanAuthorizeProtokol,
                          public ZorvanRouterDelegate,
                          public std::enable_shared_from_this<ZorvanSDKInstance> {
 public:
  ZorvanSDKInstance() = default;
  ~ZorvanSDKInstance() override;

  // Start-up. The client id comes from the configuration when none is given.
  virtual void initialize(const std::shared_ptr<ZorvanDelegate>& delegate,
                          const std::optional<std::string>& clientId = std::nullopt);
  bool isInitialized() const { return isInitialized_.load(); }

  // The online timer's tick.
  virtual void sendEventSdkOnLine();
  // An opened URL's resource specifier, to the game on the main queue.
  virtual void onRewardedInviteWithReferrer(const std::string& referrer);

  // Lifecycle hooks.
  virtual bool didFinishLaunching(platform::Application& application, const std::optional<Value>& options);
  virtual void didReceiveRemoteNotification(const Value& payload,
                                            std::function<void(platform::BackgroundFetchResult)> completionHandler);
  // The URL of the first opened-URL context, or none.
  virtual void openUrl(const std::optional<platform::Url>& url);
  virtual void userActivity(const platform::UserActivity& activity);
  virtual void didBecomeActive();
  virtual void didEnterBackground();
  virtual void willEnterForeground();
  virtual void willTerminate();
  virtual platform::InterfaceOrientationMask supportedInterfaceOrientations();

  // Account commands run by the start-up's token check, the router and the authorize service.
  virtual void authorize();
  void logout() override;
  virtual void showProfile();
  virtual void deleteAccount();
  virtual void deleteProgresses();
  bool isLoggedIn();
  std::optional<ZorvanToken> getToken();
  std::optional<ZorvanAccountData> getAccountData();
  virtual void conversionData(const std::optional<Value>& data);
  virtual void applicationReview();
  virtual void additionalApplicationReview();
  virtual void forcedApplicationReview();
  virtual void showRateWindow();
  virtual void showTroublesDialog();

  // The game's analytics events; "sdk_purchase" is the library's own and dropped.
  virtual void analyticsTrack(const std::string& event, const std::optional<Value>& values);
  // Engagement commands.
  virtual void updateSkins(const std::string& skinName);
  virtual std::string abTestGetString(const std::string& key, const std::string& defaultValue);
  virtual std::int64_t abTestGetInteger(const std::string& key, std::int64_t defaultValue);
  virtual double abTestGetNumber(const std::string& key, double defaultValue);
  virtual bool abTestGetBool(const std::string& key, bool defaultValue);
  // Stamps now as the last sign-in ("last_init"), so the guest session's time-out starts again.
  virtual void resetGuestSessionTimeout();
  // The router's presentation request, to the game on the main queue.
  void shouldPresent(const std::shared_ptr<platform::ViewController>& viewController) override;
  // An invitation's result, to the game on the main queue (code 7 while not initialised).
  virtual void onInvite(const std::optional<std::string>& result, const std::optional<Error>& error);
  // Telemetry commands, each handed to its diagnostics service.
  virtual void crashReportFatal();
  virtual void crashLog(const std::string& key, const std::string& text);
  virtual void crashLogv(const std::string& format, const std::vector<Value>& arguments);
  virtual void trackSentryWithError(const std::optional<Error>& error);
  virtual void trackSentryWithEvent(const std::string& name, const std::optional<Value>& values);
  virtual void trackSentryWithException(std::exception_ptr exception);
  virtual void sendLogs();
  // Commerce commands. The purchase runs as a task of its own; the caller only queues it.
  virtual void getProducts(const std::optional<Value>& identifiers);
  virtual std::shared_ptr<ZorvanProduct> getProduct(const std::string& identifier);
  virtual void purchaseProduct(const std::shared_ptr<ZorvanProduct>& product, const std::optional<std::string>& serverId,
                               const std::optional<Value>& properties);
  virtual void restoreProducts();
  virtual void showWebStore(const Value& properties);
  // Run by the store billing after a confirmed or restored purchase was reported.
  virtual void commerceEvents(const std::shared_ptr<ZorvanPurchase>& purchase);
  // Merges a purchase's properties into eventProperties and answers a copy (serialised).
  Value purchaseProperties(const std::optional<std::string>& serverId, const std::optional<Value>& properties);

  // The authorize service's completions.
  void onAuthComplete(const std::optional<ZorvanToken>& token, const std::optional<Error>& error) override;
  void onAccountDataComplete(const std::optional<ZorvanAccountData>& account,
                             const std::optional<Error>& error) override;

  // The game's callback object, once a start-up found a client id.
  std::shared_ptr<ZorvanDelegate> delegate() const;
  std::optional<std::string> clientId() const;
  bool hasOnlineTimer() const;
  // The last value read of ZorvanAppReviewEnabled.
  bool appReviewEnabled() const { return appReviewEnabled_.load(); }

 private:
  // Reads ZorvanAppReviewEnabled into appReviewEnabled and answers it.
  bool readAppReviewEnabled();
  std::atomic<bool> appReviewEnabled_{false};
  void onGeoip(const std::shared_ptr<ZorvanModel>& model, const std::optional<Error>& error);
  void onConfigurationFetched(const std::optional<Error>& error);
  void onSkinReady(const std::optional<Error>& error);
  void onTokenChecked(const std::optional<Error>& error);
  void runPurchase(const std::shared_ptr<ZorvanProduct>& product, const std::optional<std::string>& serverId,
                   const std::optional<Value>& properties);
  // On the store's thread: hands each purchase the game queued to its task.
  void takePurchases();
  void openWebStore(const Value& properties, const std::optional<std::string>& flashToken);
  void startTimer();
  void stopTimer();
  // Reads the licence-agreement switch (default on) and answers whether consent is given.
  bool consentGiven();
  // Sign-in waits behind the licence agreement; without a window to show it on, the sign-in
  // ends at once with an error to the game.
  void showEULAForSignIn();
  // Runs on the main queue with this facade while it lives.
  void onMain(std::function<void(ZorvanSDKInstance&)> step);
  // Runs the callback on the main queue with the delegate set at that moment, if any.
  void toGameOnMain(std::function<void(ZorvanDelegate&)> callback);

  std::atomic<bool> isInitialized_{false};
  std::atomic<bool> starting_{false};
  std::atomic<bool> licenseAgreementEnabled_{false};
  mutable std::mutex mutex_;  // guards the fields below; never held while calling out
  std::shared_ptr<ZorvanDelegate> delegate_;
  std::optional<std::string> clientId_;
  std::shared_ptr<platform::Timer> timer_;
  FontLoader fontLoader_;
  std::mutex eventPropertiesMutex_;  // serialises the purchases' merges into eventProperties_
  Value eventProperties_ = Value::object();
  struct QueuedPurchase {
    std::shared_ptr<ZorvanProduct> product;
    std::optional<std::string> serverId;
    std::optional<Value> properties;
  };
  HandOff<std::vector<QueuedPurchase>> purchases_;  // locks on its own

  Lazy<ZorvanSkinManager> skinManager_;
  Lazy<ZorvanCrashReportProtocol> crash_;
  Lazy<ZorvanPushNotification> notification_;
  Lazy<ZorvanFirebase> firebase_;
  Lazy<ZorvanApiDataProtocol> api_;
  Lazy<ZorvanBilling> billing_;
  Lazy<ZorvanLoggerProtocol> logger_;
  Lazy<ZorvanRouterProtocol> router_;
  Lazy<ZorvanIDFAManagerProtocol> idfaManager_;
  Lazy<ZorvanStorageDataProtocol> storageData_;
  Lazy<ZorvanLogCollector> logCollector_;
  Lazy<ZorvanBundleProtocol> bundle_;
  Lazy<ZorvanSentryProtocol> sentry_;
  Lazy<ZorvanXsollaBilling> xsollaBilling_;
  Lazy<ZorvanAuthorizeServiceProtocol> auth_;
  Lazy<ZorvanAnalytics> analytics_;
  Lazy<ZorvanJsonConfigProtocol> jsonConfig_;
  Lazy<ZorvanSNManager> snManager_;
};

}  // namespace zorvan
