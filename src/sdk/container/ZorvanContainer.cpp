/*
 * Tells the shared container how to build the SDK's services, each under the type that callers ask
 * for. Registering stores factories; a factory resolves what its service's constructor needs when
 * it runs. That is why a group may name types that a later group registers, and why nothing should
 * be resolved before registerAllServices has finished. Services made by plain take no constructor
 * arguments, which ends the chains of constructor dependencies.
 */
#include "sdk/container/ZorvanContainer.h"

#include <zorvan/ZorvanApiAnalyticsProtocol.h>
#include <zorvan/ZorvanApiBillingProtocol.h>
#include <zorvan/ZorvanApiDataProtocol.h>
#include <zorvan/ZorvanCache.h>

#include "auth/service/ZorvanAuthorizeService.h"
#include "auth/social/ZorvanApple.h"
#include "auth/social/ZorvanFacebook.h"
#include "auth/social/ZorvanOdnoklassniki.h"
#include "auth/social/ZorvanSNManager.h"
#include "auth/social/ZorvanVK.h"
#include "auth/social/ZorvanYandex.h"
#include "commerce/billing/ZorvanBilling.h"
#include "commerce/xsolla/ZorvanXsollaBilling.h"
#include "core/config/ZorvanBundle.h"
#include "core/config/ZorvanConfig.h"
#include "core/config/ZorvanJsonConfig.h"
#include "core/config/ZorvanJsonDataLoader.h"
#include "core/container/Container.h"
#include "sdk/facade/ZorvanSDKInstance.h"
#include "core/timer/ZorvanTimer.h"
#include "core/logging/ZorvanLogger.h"
#include "core/storage/ZorvanStorageData.h"
#include "network/api/ZorvanApiAnalytics.h"
#include "network/api/ZorvanApiAuth.h"
#include "network/api/ZorvanApiBilling.h"
#include "network/api/ZorvanApiData.h"
#include "network/connection/ZorvanConnectionManager.h"
#include "network/connection/ZorvanHttpConnection.h"
#include "platform/application/ResourceBundle.h"
#include "sdk/router/ZorvanRouter.h"
#include "presentation/skin/ZorvanSkinManager.h"
#include "telemetry/analytics/ZorvanAdjust.h"
#include "telemetry/analytics/ZorvanAnalytics.h"
#include "telemetry/analytics/ZorvanAnalyticsBuffer.h"
#include "telemetry/analytics/ZorvanAnalyticsFirebase.h"
#include "telemetry/analytics/ZorvanTiktok.h"
#include "telemetry/consent/ZorvanIDFAManager.h"
#include "telemetry/crash/ZorvanCrashReport.h"
#include "telemetry/crash/ZorvanSentry.h"
#include "telemetry/firebase/ZorvanAuthFirebase.h"
#include "telemetry/firebase/ZorvanConfigFirebase.h"
#include "telemetry/firebase/ZorvanDBFirebase.h"
#include "telemetry/firebase/ZorvanFirebase.h"
#include "telemetry/logs/ZorvanLogCollector.h"
#include "telemetry/logs/ZorvanLogRedirector.h"
#include "telemetry/push/ZorvanPushNotification.h"
#include "telemetry/push/ZorvanPushNotificationFirebase.h"

namespace zorvan {
namespace {

// Dereferences the shared container without a check, so it has to exist before any registration.
Container& container() { return *Container::shared(); }

// A plain factory: the service resolves its collaborators itself, on first use.
template <class RegisteredAs, class Built = RegisteredAs>
void plain(Scope scope = Scope::application) {
  // Built needs a default constructor and must convert to RegisteredAs. Callers have to resolve
  // RegisteredAs: asking for Built finds nothing under that name when the two differ. The scope is
  // passed on explicitly here, while the direct registerService calls below leave it to the
  // container's default.
  container().registerService<RegisteredAs>([](Container&) { return std::make_shared<Built>(); }, scope);
}

}  // namespace

// The order of the groups is free as long as no service is resolved in between: the API group, for
// example, comes first although its factories need the configuration and the connection from the
// core group.
void ZorvanContainer::registerAllServices() {
  registerApiServices();
  registerCoreServices();
  registerFirebaseServices();
  registerSkinServices();
  registerSocialServices();
  registerAnalyticsServices();
  plain<ZorvanRouterProtocol, ZorvanRouter>();
  plain<ZorvanAuthorizeServiceProtocol, ZorvanAuthorizeService>();
  plain<ZorvanSDKInstance>();
}

void ZorvanContainer::registerApiServices() {
  // The configuration and the connection are constructor arguments, so resolving this service
  // builds both if they do not exist yet. The configuration in turn brings in the JSON
  // configuration.
  container().registerService<ZorvanApiAuth>([](Container& c) {
    return std::make_shared<ZorvanApiAuth>(c.resolve<ZorvanConfigProtocol>(), c.resolve<ZorvanHttpConnectionProtocol>());
  });
  plain<ZorvanApiDataProtocol, ZorvanApiData>();
  container().registerService<ZorvanApiAnalyticsProtocol>(
      [](Container& c) { return std::make_shared<ZorvanApiAnalytics>(c.resolve<ZorvanHttpConnectionProtocol>()); });
  // The arguments follow the constructor's order, connection first, whereas ZorvanApiAuth takes
  // the configuration first.
  container().registerService<ZorvanApiBillingProtocol>([](Container& c) {
    return std::make_shared<ZorvanApiBilling>(c.resolve<ZorvanHttpConnectionProtocol>(),
                                              c.resolve<ZorvanConfigProtocol>(), c.resolve<ZorvanJsonConfigProtocol>());
  });
}

void ZorvanContainer::registerCoreServices() {
  // The platform's resource bundle is fetched when the factory runs, not at registration, so it
  // need not be ready before then.
  container().registerService<ZorvanBundleProtocol>(
      [](Container&) { return std::make_shared<ZorvanBundle>(platform::resourceBundle()); });
  // Most network services rest on this one. The logger and the connection manager must not need
  // the connection in their own constructors, or resolving it would go round in a circle.
  container().registerService<ZorvanHttpConnectionProtocol>([](Container& c) {
    return std::make_shared<ZorvanHttpConnection>(c.resolve<ZorvanLoggerProtocol>(),
                                                  c.resolve<ZorvanConnectionManagerProtocol>());
  });
  plain<ZorvanJsonConfigProtocol, ZorvanJsonConfig>();
  plain<ZorvanStorageDataProtocol, ZorvanStorageData>();
  container().registerService<ZorvanConfigProtocol>(
      [](Container& c) { return std::make_shared<ZorvanConfig>(c.resolve<ZorvanJsonConfigProtocol>()); });
  // Registered under its concrete class, like the other one-argument calls here, so callers are
  // tied to that class and a replacement cannot be registered without changing them.
  plain<ZorvanCache>();
  plain<ZorvanLoggerProtocol, ZorvanLogger>();
  plain<ZorvanTimer>();
  plain<ZorvanIDFAManagerProtocol, ZorvanIDFAManager>();
  plain<ZorvanConnectionManagerProtocol, ZorvanConnectionManager>();
  // Depends on the configuration, and through it on the JSON configuration, so resolving crash
  // reporting builds both before the reporter itself.
  container().registerService<ZorvanCrashReportProtocol>(
      [](Container& c) { return std::make_shared<ZorvanCrashReport>(c.resolve<ZorvanConfigProtocol>()); });
  plain<ZorvanLogCollector>();
  plain<ZorvanLogRedirector>();
  plain<ZorvanXsollaBilling>();
  plain<ZorvanBilling>();
  plain<ZorvanPushNotification>();
}

void ZorvanContainer::registerFirebaseServices() {
  plain<ZorvanConfigFirebaseProtocol, ZorvanConfigFirebase>();
  plain<ZorvanPushNotificationFirebaseProtocol, ZorvanPushNotificationFirebase>();
  plain<ZorvanAnalyticsFirebaseProtocol, ZorvanAnalyticsFirebase>();
  plain<ZorvanDBFirebaseProtocol, ZorvanDBFirebase>();
  plain<ZorvanFirebase>();
  plain<ZorvanAuthFirebase>();
}

void ZorvanContainer::registerSkinServices() {
  // The longest chain in this list: the skin manager needs the data loader, the loader needs the
  // connection and the bundle, and the connection needs the logger and the connection manager. The
  // loader is registered just after its user, which works because this factory runs only on
  // resolving.
  container().registerService<ZorvanSkinManager>([](Container& c) {
    return std::make_shared<ZorvanSkinManager>(c.resolve<ZorvanJsonDataLoader>(), c.resolve<ZorvanLoggerProtocol>());
  });
  container().registerService<ZorvanJsonDataLoader>([](Container& c) {
    return std::make_shared<ZorvanJsonDataLoader>(c.resolve<ZorvanHttpConnectionProtocol>(),
                                                  c.resolve<ZorvanBundleProtocol>());
  });
}

void ZorvanContainer::registerSocialServices() {
  // Each holder gets a manager of its own; the adapters are shared.
  plain<ZorvanSNManager>(Scope::graph);
  // From here on the scope is plain's default again, application, so that the separate managers
  // work with the same adapters.
  plain<ZorvanFacebookProtocol, ZorvanFacebook>();
  plain<ZorvanVKProtocol, ZorvanVK>();
  plain<ZorvanOdnoklassnikiProtocol, ZorvanOdnoklassniki>();
  plain<ZorvanAppleProtocol, ZorvanApple>();
  plain<ZorvanYandexProtocol, ZorvanYandex>();
}

void ZorvanContainer::registerAnalyticsServices() {
  plain<ZorvanAnalytics>();
  // The buffer receives the storage service through its constructor, under the same protocol that
  // the rating screens use.
  container().registerService<ZorvanAnalyticsBufferProtocol>(
      [](Container& c) { return std::make_shared<ZorvanAnalyticsBuffer>(c.resolve<ZorvanStorageDataProtocol>()); });
  // This and the next two share one pattern: the JSON configuration first, then the logger.
  // ZorvanAnalytics above gets neither handed in, as it is built without arguments.
  container().registerService<ZorvanSentryProtocol>([](Container& c) {
    return std::make_shared<ZorvanSentry>(c.resolve<ZorvanJsonConfigProtocol>(), c.resolve<ZorvanLoggerProtocol>());
  });
  container().registerService<ZorvanAdjustProtocol>([](Container& c) {
    return std::make_shared<ZorvanAdjust>(c.resolve<ZorvanJsonConfigProtocol>(), c.resolve<ZorvanLoggerProtocol>());
  });
  container().registerService<ZorvanTiktokProtocol>([](Container& c) {
    return std::make_shared<ZorvanTiktok>(c.resolve<ZorvanJsonConfigProtocol>(), c.resolve<ZorvanLoggerProtocol>());
  });
}

}  // namespace zorvan
