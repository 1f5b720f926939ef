/*
 * Fills the shared container with a factory for each service listed here. Registration builds
 * nothing: a factory runs when its type is first resolved, and the result is then kept, except for
 * the graph-scoped ZorvanSNManager. Most services are default-constructed, while a few get
 * collaborators through their constructors, which are resolved from the same container at that
 * moment. Those collaborators must therefore be registered by the time the dependent service is
 * resolved, not when it is registered.
 */
#include "core/container/ZorvanContainer.h"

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
#include "core/container/Container.h"
#include "core/facade/ZorvanSDKInstance.h"
#include "core/timer/ZorvanTimer.h"
#include "core/logging/ZorvanLogger.h"
#include "presentation/router/ZorvanRouter.h"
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
#include "telemetry/firebase/ZorvanDBFirebase.h"
#include "telemetry/firebase/ZorvanFirebase.h"
#include "telemetry/logs/ZorvanLogCollector.h"
#include "telemetry/logs/ZorvanLogRedirector.h"
#include "telemetry/push/ZorvanPushNotification.h"
#include "telemetry/push/ZorvanPushNotificationFirebase.h"

namespace zorvan {
namespace {

// The temporary pointer is gone after the return; the reference stays valid because the shared
// slot still owns the container, so setShared must not replace it during registration.
Container& container() { return *Container::shared(); }

// A plain factory: the service resolves its collaborators itself, on first use.
template <class RegisteredAs, class Built = RegisteredAs>
void plain(Scope scope = Scope::application) {
  // Built must convert to RegisteredAs. That conversion happens before Container erases the
  // pointer to void, so the cast back in resolveOptional starts from the right address.
  container().registerService<RegisteredAs>([](Container&) { return std::make_shared<Built>(); }, scope);
}

}  // namespace

// The groups can run in any order, since they only store factories. Running this again replaces
// the entries together with their kept instances, so later resolutions build new services while
// earlier holders keep the old ones.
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

void ZorvanContainer::registerApiServices() {}

void ZorvanContainer::registerCoreServices() {
  plain<ZorvanCache>();
  plain<ZorvanLoggerProtocol, ZorvanLogger>();
  plain<ZorvanTimer>();
  plain<ZorvanIDFAManagerProtocol, ZorvanIDFAManager>();
  // ZorvanConfigProtocol is not registered by these methods; if it is absent when the crash report
  // is resolved, resolve throws std::logic_error.
  container().registerService<ZorvanCrashReportProtocol>(
      [](Container& c) { return std::make_shared<ZorvanCrashReport>(c.resolve<ZorvanConfigProtocol>()); });
  plain<ZorvanLogCollector>();
  plain<ZorvanLogRedirector>();
  plain<ZorvanXsollaBilling>();
  plain<ZorvanBilling>();
  plain<ZorvanPushNotification>();
}

void ZorvanContainer::registerFirebaseServices() {
  plain<ZorvanPushNotificationFirebaseProtocol, ZorvanPushNotificationFirebase>();
  plain<ZorvanAnalyticsFirebaseProtocol, ZorvanAnalyticsFirebase>();
  plain<ZorvanDBFirebaseProtocol, ZorvanDBFirebase>();
  plain<ZorvanFirebase>();
  plain<ZorvanAuthFirebase>();
}

void ZorvanContainer::registerSkinServices() { plain<ZorvanSkinManager>(); }

// A graph-scoped instance is forgotten when the outermost resolution ends, so two separate
// resolutions get two managers, but requests nested in one resolution share one.
void ZorvanContainer::registerSocialServices() {
  // Each holder gets a manager of its own; the adapters are shared.
  plain<ZorvanSNManager>(Scope::graph);
  plain<ZorvanFacebookProtocol, ZorvanFacebook>();
  plain<ZorvanVKProtocol, ZorvanVK>();
  plain<ZorvanOdnoklassnikiProtocol, ZorvanOdnoklassniki>();
  plain<ZorvanAppleProtocol, ZorvanApple>();
  plain<ZorvanYandexProtocol, ZorvanYandex>();
}

void ZorvanContainer::registerAnalyticsServices() {
  plain<ZorvanAnalytics>();
  container().registerService<ZorvanAnalyticsBufferProtocol>(
      [](Container& c) { return std::make_shared<ZorvanAnalyticsBuffer>(c.resolve<ZorvanStorageDataProtocol>()); });
  // A missing collaborator throws even when the caller used resolveOptional for
  // ZorvanSentryProtocol, because the factory itself calls resolve. Nothing is kept after such a
  // failure, so the next resolution runs the factory again.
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
