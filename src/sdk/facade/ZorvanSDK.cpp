/*
 * Forwards the game's class-level calls to the shared facade through onFacade, which catches what
 * the facade throws and logs it with the operation's name. The game then gets the result type's
 * default: false, an empty optional or a null pointer. The facade is created by whichever
 * operation comes first, so even a query such as isInitialized can register the services and build
 * it. Calls enter the facade on the caller's thread, and it is the facade that moves work to other
 * queues. Termination does more than forward, since it also flushes the stores.
 */
#include <zorvan/ZorvanSDK.h>

#include <exception>
#include <type_traits>

#include "sdk/facade/FacadeCall.h"
#include "core/logging/ZorvanLogger.h"
#include "platform/application/InterfaceOrientationMask.h"
#include "platform/application/OpenURLContext.h"
#include "platform/application/UserActivity.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/log/LogSink.h"
#include "platform/secure/SecureStore.h"
#include "platform/sentry/SentryClient.h"

namespace zorvan {

// Writes straight to the log sink and not through the facade's own logger, because the failure may
// have come from creating that facade. An exception saying "x" inside authorize gives the message
// "authorize failed: x".
void logFacadeFailure(const char* operation, const std::string& what) {
  platform::logSink()->write(platform::LogLevel::error,
                             ZorvanLogger::errorLine(std::string(operation) + " failed: " + what, std::nullopt));
}

void ZorvanSDK::initialize(const std::shared_ptr<ZorvanDelegate>& delegate) {
  onFacade("initialize", [&](ZorvanSDKInstance& facade) { facade.initialize(delegate); });
}

bool ZorvanSDK::isInitialized() {
  // False can also mean that the query failed, because that is bool's default.
  return onFacade("isInitialized", [](ZorvanSDKInstance& facade) { return facade.isInitialized(); });
}

bool ZorvanSDK::didFinishLaunchingWithOptions(platform::Application& application, const std::optional<Value>& options) {
  return onFacade("didFinishLaunchingWithOptions",
                  [&](ZorvanSDKInstance& facade) { return facade.didFinishLaunching(application, options); });
}

void ZorvanSDK::didReceiveRemoteNotification(const Value& payload,
                                             std::function<void(platform::BackgroundFetchResult)> completionHandler) {
  onFacade("didReceiveRemoteNotification", [&](ZorvanSDKInstance& facade) {
    // The handler is moved into the facade call, so this layer keeps no copy and never calls it
    // itself.
    facade.didReceiveRemoteNotification(payload, std::move(completionHandler));
  });
}

void ZorvanSDK::sceneOpenUrl(const std::vector<platform::OpenURLContext>& contexts) {
  onFacade("sceneOpenUrl", [&](ZorvanSDKInstance& facade) {
    // Only the first context counts: contexts for a and b deliver a. An empty list still reaches
    // the facade, as a call without a URL.
    facade.openUrl(contexts.empty() ? std::nullopt : std::optional<platform::Url>(contexts.front().url));
  });
}

void ZorvanSDK::sceneUserActivity(const platform::UserActivity& activity) {
  onFacade("sceneUserActivity", [&](ZorvanSDKInstance& facade) { facade.userActivity(activity); });
}

void ZorvanSDK::sceneDidBecomeActive() {
  onFacade("sceneDidBecomeActive", [](ZorvanSDKInstance& facade) { facade.didBecomeActive(); });
}

void ZorvanSDK::sceneDidEnterBackground() {
  onFacade("sceneDidEnterBackground", [](ZorvanSDKInstance& facade) { facade.didEnterBackground(); });
}

void ZorvanSDK::sceneWillEnterForeground() {
  onFacade("sceneWillEnterForeground", [](ZorvanSDKInstance& facade) { facade.willEnterForeground(); });
}

void ZorvanSDK::sceneWillTerminate() {
  // Runs before the flushes so that whatever this hook writes is covered by them. A failure in it
  // is swallowed by onFacade, so the flushes are reached either way.
  onFacade("sceneWillTerminate", [](ZorvanSDKInstance& facade) { facade.willTerminate(); });
  // The process may end right after this hook: what was written reaches the disk first, each store
  // waited for at most a bounded time.
  constexpr std::chrono::milliseconds kFlushTime{2000};
  // Each of the four flushes has its own 2000 ms, so together they can hold the caller for about 8
  // seconds. With the logs last, lines written during the other three are still covered.
  platform::flushStandardUserDefaults(kFlushTime);
  platform::flushStandardSecureStore(kFlushTime);
  platform::flushSentryOutboxes(kFlushTime);
  platform::flushLogs(kFlushTime);
}

platform::InterfaceOrientationMask ZorvanSDK::supportedInterfaceOrientationsWithWindow(const platform::Window*) {
  // The mask is wrapped in an optional so that a failure can be told from a real answer. A bare
  // mask would come back value-initialised after an exception; here it comes back empty and is
  // replaced below by allButUpsideDown.
  auto mask = onFacade("supportedInterfaceOrientationsWithWindow",
                       [](ZorvanSDKInstance& facade) { return std::optional(facade.supportedInterfaceOrientations()); });
  return mask.value_or(platform::InterfaceOrientationMask::allButUpsideDown);
}

void ZorvanSDK::authorize() {
  // The outcome does not come back from this call: the game hears it through its delegate's
  // zorvanOnAuthorizeWithResult.
  onFacade("authorize", [](ZorvanSDKInstance& facade) { facade.authorize(); });
}

void ZorvanSDK::logout() {
  onFacade("logout", [](ZorvanSDKInstance& facade) { facade.logout(); });
}

void ZorvanSDK::showProfile() {
  onFacade("showProfile", [](ZorvanSDKInstance& facade) { facade.showProfile(); });
}

bool ZorvanSDK::isLoggedIn() {
  return onFacade("isLoggedIn", [](ZorvanSDKInstance& facade) { return facade.isLoggedIn(); });
}

std::optional<ZorvanToken> ZorvanSDK::getToken() {
  return onFacade("getToken", [](ZorvanSDKInstance& facade) { return facade.getToken(); });
}

std::optional<ZorvanAccountData> ZorvanSDK::getAccountData() {
  return onFacade("getAccountData", [](ZorvanSDKInstance& facade) { return facade.getAccountData(); });
}

void ZorvanSDK::deleteAccount() {
  onFacade("deleteAccount", [](ZorvanSDKInstance& facade) { facade.deleteAccount(); });
}

void ZorvanSDK::deleteProgresses() {
  onFacade("deleteProgresses", [](ZorvanSDKInstance& facade) { facade.deleteProgresses(); });
}

void ZorvanSDK::getProducts(const std::optional<Value>& identifiers) {
  onFacade("getProducts", [&](ZorvanSDKInstance& facade) { facade.getProducts(identifiers); });
}

std::shared_ptr<ZorvanProduct> ZorvanSDK::getProduct(const std::string& identifier) {
  // Null is also the answer when the lookup throws, so a caller has to check before using the
  // product.
  return onFacade("getProduct", [&](ZorvanSDKInstance& facade) { return facade.getProduct(identifier); });
}

void ZorvanSDK::purchaseProduct(const std::shared_ptr<ZorvanProduct>& product, const std::optional<std::string>& serverId,
                                const std::optional<Value>& properties) {
  // Returns once the purchase is queued, so onFacade guards the queuing only; the purchase itself
  // runs later in its own task. A null product is accepted here and dealt with there.
  onFacade("purchaseProduct",
           [&](ZorvanSDKInstance& facade) { facade.purchaseProduct(product, serverId, properties); });
}

void ZorvanSDK::restoreProducts() {
  onFacade("restoreProducts", [](ZorvanSDKInstance& facade) { facade.restoreProducts(); });
}

void ZorvanSDK::showWebStoreWithProperties(const Value& properties) {
  onFacade("showWebStoreWithProperties", [&](ZorvanSDKInstance& facade) { facade.showWebStore(properties); });
}

void ZorvanSDK::applicationReview() {
  onFacade("applicationReview", [](ZorvanSDKInstance& facade) { facade.applicationReview(); });
}

void ZorvanSDK::additionalApplicationReview() {
  onFacade("additionalApplicationReview", [](ZorvanSDKInstance& facade) { facade.additionalApplicationReview(); });
}

void ZorvanSDK::forcedApplicationReview() {
  onFacade("forcedApplicationReview", [](ZorvanSDKInstance& facade) { facade.forcedApplicationReview(); });
}

void ZorvanSDK::showTroublesDialog() {
  onFacade("showTroublesDialog", [](ZorvanSDKInstance& facade) { facade.showTroublesDialog(); });
}

}  // namespace zorvan
