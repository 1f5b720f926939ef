/*
 * Checks the service container as the library itself fills it: which services are shared, and
 * which instances are wired into others. Set-up creates an application from the game info and
 * registers the services; the tests then resolve services and compare pointers. The listed
 * services are expected to be one shared instance each, while ZorvanSNManager is made anew for
 * each resolution yet reaches shared adapters.
 */
#include <gtest/gtest.h>

#include <zorvan/ZorvanApiAnalyticsProtocol.h>
#include <zorvan/ZorvanApiBillingProtocol.h>
#include <zorvan/ZorvanApiDataProtocol.h>
#include <zorvan/ZorvanCache.h>
#include <zorvan/ZorvanConnectionManagerProtocol.h>

#include "auth/service/ZorvanAuthorizeServiceProtocol.h"
#include "auth/social/ZorvanSNManager.h"
#include "commerce/billing/ZorvanBilling.h"
#include "commerce/xsolla/ZorvanXsollaBilling.h"
#include "core/config/ZorvanConfigFirebaseProtocol.h"
#include "core/config/ZorvanConfigProtocol.h"
#include "core/config/ZorvanJsonDataLoader.h"
#include "sdk/container/ZorvanContainer.h"
#include "core/timer/ZorvanTimer.h"
#include "network/api/ZorvanApiAuth.h"
#include "presentation/router/ZorvanRouterProtocol.h"
#include "presentation/skin/ZorvanSkinManager.h"
#include "support/TestApplication.h"
#include "support/facade/FacadeFixture.h"
#include "telemetry/analytics/ZorvanAnalytics.h"
#include "telemetry/crash/ZorvanCrashReportProtocol.h"
#include "telemetry/crash/ZorvanSentryProtocol.h"
#include "telemetry/firebase/ZorvanAuthFirebase.h"
#include "telemetry/firebase/ZorvanDBFirebaseProtocol.h"
#include "telemetry/firebase/ZorvanFirebase.h"
#include "telemetry/logs/ZorvanLogCollector.h"
#include "telemetry/push/ZorvanPushNotification.h"

namespace zorvan {
namespace {

class ZorvanContainerTest : public testing::FacadeFixture {
 protected:
  // The application is created before the services are registered, so that one exists by the time
  // a service is first resolved.
  void SetUp() override {
    FacadeFixture::SetUp();
    app_ = std::make_unique<testing::TestApplication>(gameInfo());
    ZorvanContainer::registerAllServices();
  }

  // Each type resolves, and a second resolution answers the same instance.
  template <class... T>
  void expectApplicationScoped() {
    (expectOne<T>(), ...);
  }
  // The null check is needed beside the comparison, because two failed resolutions would compare
  // equal. Holding the first pointer during the second resolution also keeps its address from
  // being reused, which could make a fresh instance look the same. The checks go on after a
  // failure, so one run reports each failing type by its typeid name.
  template <class T>
  void expectOne() {
    auto first = container_->resolve<T>();
    EXPECT_NE(first, nullptr) << typeid(T).name();
    EXPECT_EQ(first, container_->resolve<T>()) << typeid(T).name();
  }
};

TEST_F(ZorvanContainerTest, EveryRegisteredServiceResolvesOnceForTheProcessButTheSocialManager) {
  // These lists name the types one by one, so a newly registered shared service goes unchecked
  // until it is added here.
  expectApplicationScoped<ZorvanApiAuth, ZorvanApiDataProtocol, ZorvanApiAnalyticsProtocol, ZorvanApiBillingProtocol,
                          ZorvanBundleProtocol, ZorvanHttpConnectionProtocol, ZorvanJsonConfigProtocol,
                          ZorvanStorageDataProtocol, ZorvanConfigProtocol, ZorvanCache, ZorvanLoggerProtocol,
                          ZorvanTimer, ZorvanIDFAManagerProtocol, ZorvanConnectionManagerProtocol,
                          ZorvanCrashReportProtocol, ZorvanLogCollector, ZorvanLogRedirector, ZorvanXsollaBilling,
                          ZorvanBilling, ZorvanPushNotification>();
  expectApplicationScoped<ZorvanConfigFirebaseProtocol, ZorvanPushNotificationFirebaseProtocol,
                          ZorvanAnalyticsFirebaseProtocol, ZorvanDBFirebaseProtocol, ZorvanFirebase,
                          ZorvanAuthFirebase, ZorvanSkinManager, ZorvanJsonDataLoader>();
  expectApplicationScoped<ZorvanFacebookProtocol, ZorvanVKProtocol, ZorvanOdnoklassnikiProtocol, ZorvanAppleProtocol,
                          ZorvanYandexProtocol, ZorvanAnalytics, ZorvanAnalyticsBufferProtocol, ZorvanSentryProtocol,
                          ZorvanAdjustProtocol, ZorvanTiktokProtocol, ZorvanRouterProtocol,
                          ZorvanAuthorizeServiceProtocol, ZorvanSDKInstance>();

  // Each holder owns a social manager of its own; all of them reach the same adapters.
  auto one = container_->resolve<ZorvanSNManager>();
  // Both managers stay alive during the comparison, so separate objects must have different
  // addresses. Equal adapter pointers mean that state held in an adapter is seen through both
  // managers.
  auto two = container_->resolve<ZorvanSNManager>();
  EXPECT_NE(one, two);
  EXPECT_EQ(one->facebook(), two->facebook());
  EXPECT_EQ(one->vk(), two->vk());
  EXPECT_EQ(one->ok(), two->ok());
  EXPECT_EQ(one->apple(), two->apple());
  EXPECT_EQ(one->yandex(), two->yandex());
}

TEST_F(ZorvanContainerTest, InjectedCollaboratorsAreTheInstancesEveryoneElseResolves) {
  // A factory injects the same connection that everyone else resolves afterwards.
  auto apiAuth = container_->resolve<ZorvanApiAuth>();
  // Comparing pointers catches a collaborator that was built privately: it might behave alike, but
  // changes made to the shared one would not reach it.
  EXPECT_EQ(apiAuth->connection(), container_->resolve<ZorvanHttpConnectionProtocol>());
  // The consent manager that the analytics service reaches is the one the facade and router use.
  EXPECT_EQ(container_->resolve<ZorvanAnalytics>()->idfaManager(), container_->resolve<ZorvanIDFAManagerProtocol>());
  EXPECT_EQ(container_->resolve<ZorvanLogCollector>()->logRedirector(), container_->resolve<ZorvanLogRedirector>());
}

}  // namespace
}  // namespace zorvan
