#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zorvan/ZorvanSDK.h>

#include <fstream>

#include "commerce/xsolla/ZorvanXsollaBilling.h"
#include "core/settings/ServiceAddresses.h"
#include "core/standin/StandInJournal.h"
#include "platform/application/BackgroundFetchResult.h"
#include "platform/application/InterfaceOrientationMask.h"
#include "platform/application/OpenURLContext.h"
#include "platform/application/UserActivity.h"
#include "platform/firebase/FirebaseApp.h"
#include "support/GoogleServiceInfo.h"
#include "support/facade/FacadeFixture.h"

namespace zorvan {
namespace {

using testing::FacadeFixture;

// The text must parse, since the result is dereferenced; the expectation puts the offending text
// in the failure message.
platform::Url url(const std::string& text) {
  auto parsed = platform::Url::parse(text);
  EXPECT_TRUE(parsed) << text;
  return *parsed;
}

std::string billingHost(bool production) {
  auto addresses = serviceAddresses();
  return *platform::Url::parse(production ? addresses.billingProd : addresses.billingDev)->host();
}

class LifecycleHooksTest : public FacadeFixture {
 protected:
  // The emulator serves both billing hosts on loopback; these cases need two hosts.
  void useSeparateBillingHosts() {
    // Starts from the current addresses and replaces just the two billing ones, so the other
    // services keep theirs.
    auto addresses = serviceAddresses();
    addresses.billingProd = "https://billing.example.com/";
    addresses.billingDev = "https://billing-dev.example.com/";
    setServiceAddresses(addresses);
  }
};

TEST_F(LifecycleHooksTest, LaunchStartsTheServicesInOrderAndAnswersTheSocialManagersAnswer) {
  startFacade();
  EXPECT_TRUE(launch());
  // The false values are the consent flag: the agreement gate is on by default and nothing has
  // been accepted yet.
  EXPECT_EQ(timeline_->firstOutOfOrder({
                "diagnostics ZorvanLogCollector.start",
                "diagnostics ZorvanSentry.didFinishLaunching false",
                "diagnostics ZorvanCrashReport.didFinishLaunching",
                "analytics initialize false",
                "engagement ZorvanIDFAManager.checkIDFA false",
                "engagement ZorvanPushNotification.didFinishLaunching disabled",
                "log Zorvan didFinishLaunchingWithOptions()",
                "standin ZorvanSNManager.didFinishLaunching",
            }),
            std::nullopt);
  // Without the Firebase file in the application the app is not configured.
  EXPECT_FALSE(platform::firebaseApp());
  EXPECT_FALSE(container_->resolve<ZorvanFirebase>()->initialized());
}

TEST_F(LifecycleHooksTest, LaunchConfiguresFirebaseOnceWhenTheApplicationCarriesItsFile) {
  startFacade();
  // The file has to be in the application's directory before launch, which is when it is looked
  // for.
  testing::writeGoogleServiceInfo(app_->applicationDirectory());
  launch();
  // The second launch finds the app already configured, so the log line below must still be
  // counted once.
  launch();
  const std::string configured = "log Zorvan Firebase app configured: 1:123456789012:ios:0a1b2c3d4e5f6a7b";
  EXPECT_EQ(timeline_->count(configured), 1);
  // Firebase has to be configured before the crash reporter is started.
  EXPECT_LT(timeline_->indexOf(configured), timeline_->indexOf("diagnostics ZorvanCrashReport.didFinishLaunching"));
  EXPECT_EQ(platform::firebaseApp()->projectId, "tarvo-game");
  EXPECT_TRUE(container_->resolve<ZorvanFirebase>()->initialized());
}

TEST_F(LifecycleHooksTest, AMalformedFirebaseFileLeavesFirebaseOffAndTheLaunchGoesOn) {
  startFacade();
  auto info = testing::googleServiceInfo();
  // A single missing key makes the whole file unusable, and the log message names that key.
  info.erase("API_KEY");
  testing::writeGoogleServiceInfo(app_->applicationDirectory(), info);
  EXPECT_TRUE(launch());
  EXPECT_TRUE(timeline_->contains(
      "log Zorvan error: Firebase is off: GoogleService-Info.plist cannot be used (API_KEY is missing)"));
  EXPECT_FALSE(platform::firebaseApp());
  EXPECT_FALSE(container_->resolve<ZorvanFirebase>()->initialized());
  // Push start-up comes after the Firebase step, so this line shows that the launch was not cut
  // short.
  EXPECT_TRUE(timeline_->contains("engagement ZorvanPushNotification.didFinishLaunching disabled"));
}

// Consent is true when the agreement was accepted or the gate is off. With the gate on and no
// acceptance both diagnostics and analytics start with false.
TEST_F(LifecycleHooksTest, ConsentAtLaunchComesFromTheAcceptedAgreementOrTheSwitchedOffGate) {
  const struct {
    const char* name;
    std::optional<bool> gate;
    bool accepted;
    bool consent;
  } cases[] = {
      {"gate on, not accepted", std::nullopt, false, false},
      {"gate on, accepted", true, true, true},
      {"gate off", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto info = gameInfo();
    if (c.gate) info["ZorvanLicenseAgreementEnabled"] = *c.gate;
    startFacade(info);
    // Saved before launch because consent is worked out there and handed to the services as they
    // start.
    if (c.accepted) container_->resolve<ZorvanStorageDataProtocol>()->saveBool(true, "submit_button");
    launch();
    const std::string flag = c.consent ? "true" : "false";
    EXPECT_TRUE(timeline_->contains("diagnostics ZorvanSentry.didFinishLaunching " + flag));
    EXPECT_TRUE(timeline_->contains("analytics initialize " + flag));
    TearDown();
    SetUp();
  }
}

TEST_F(LifecycleHooksTest, RemoteNotificationsGoToTheMessagingBridgeOnlyWithPushOn) {
  for (bool push : {true, false}) {
    SCOPED_TRACE(push);
    auto info = gameInfo();
    info["ZorvanPushNotificationEnabled"] = push;
    startFacade(info);
    launch();
    // Collects every answer instead of the last one, so a handler called twice or not at all is
    // caught by the size check.
    std::vector<platform::BackgroundFetchResult> answers;
    ZorvanSDK::didReceiveRemoteNotification(Value{{"gcm.message_id", "123"}},
                                            [&](platform::BackgroundFetchResult r) { answers.push_back(r); });
    ASSERT_EQ(answers.size(), 1u);  // the system's completion handler is called either way
    EXPECT_EQ(answers[0],
              push ? platform::BackgroundFetchResult::newData : platform::BackgroundFetchResult::noData);
    // Compared with push itself, so the same line demands the message when push is on and its
    // absence when push is off.
    EXPECT_EQ(timeline_->contains("engagement ZorvanPushNotification.didRecieveMessage 123"), push);
    TearDown();
    SetUp();
  }
}

TEST_F(LifecycleHooksTest, AnOpenedUrlGivesTheGameItsResourceSpecifierThenGoesToTheAdapters) {
  startFacade();
  ZorvanSDK::initialize(game_);
  ZorvanSDK::sceneOpenUrl({{url("vk123://authorize/done?code=7"), std::nullopt}, {url("other://x"), std::nullopt}});
  // Not before the main queue's next turn.
  EXPECT_FALSE(timeline_->contains("game.zorvanOnRewardedInvite //authorize/done?code=7"));
  // The adapters are called inside the hook, so their call is visible before the queue is drained,
  // while the game's callback still waits.
  EXPECT_THAT(StandInJournal::callsOf("ZorvanSNManager"), ::testing::Contains("openURL"));
  drainMain();
  EXPECT_TRUE(timeline_->contains("game.zorvanOnRewardedInvite //authorize/done?code=7"));
  EXPECT_FALSE(timeline_->contains("game.zorvanOnRewardedInvite //x"));

  // An empty set of links is accepted and leaves a log line.
  ZorvanSDK::sceneOpenUrl({});
  EXPECT_TRUE(timeline_->contains("log Zorvan OpenUrl is nil"));
}

TEST_F(LifecycleHooksTest, OnlyAPaymentReturnOnTheProductionBillingHostEndsAWebPayment) {
  // Must come before the two host strings are built, as both would otherwise name the same
  // loopback host.
  useSeparateBillingHosts();
  const std::string prod = "https://" + billingHost(true);
  const std::string dev = "https://" + billingHost(false);
  // A payment return needs the web-browsing type, the production host and a path that begins with
  // /payment_callback_success. The status parameter is then passed on, or nothing if it is absent;
  // every other row gives error 2.
  const struct {
    const char* name;
    std::string type;
    std::optional<std::string> link;
    const char* result;  // what the game hears
    const char* log;
  } cases[] = {
      {"status", platform::kUserActivityTypeBrowsingWeb, prod + "/payment_callback_success?status=done&x=1",
       "game.zorvanOnPurchaseXsollaResult done", "log Zorvan userActivity status: Optional(\"done\")"},
      {"no status", platform::kUserActivityTypeBrowsingWeb, prod + "/payment_callback_success",
       "game.zorvanOnPurchaseXsollaResult", "log Zorvan userActivity status: nil"},
      {"longer path", platform::kUserActivityTypeBrowsingWeb, prod + "/payment_callback_success/more?status=ok",
       "game.zorvanOnPurchaseXsollaResult ok", "log Zorvan userActivity status: Optional(\"ok\")"},
      {"development host", platform::kUserActivityTypeBrowsingWeb, dev + "/payment_callback_success?status=done",
       "game.zorvanOnPurchaseXsollaResult error 2", "log Zorvan error: userActivity description-"},
      {"other path", platform::kUserActivityTypeBrowsingWeb, prod + "/payment?status=done",
       "game.zorvanOnPurchaseXsollaResult error 2", "log Zorvan error: userActivity description-"},
      {"no link", platform::kUserActivityTypeBrowsingWeb, std::nullopt, "game.zorvanOnPurchaseXsollaResult error 2",
       "log Zorvan error: userActivity description-"},
      {"other type", "com.example.handoff", prod + "/payment_callback_success?status=done",
       "game.zorvanOnPurchaseXsollaResult error 2", "log Zorvan error: userActivity description-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startFacade();
    ZorvanSDK::initialize(game_);
    // Repeated for each row so that the addresses in force match the links in the table, whatever
    // rebuilding the fixture did to them.
    useSeparateBillingHosts();
    auto xsolla = container_->resolve<ZorvanXsollaBilling>();
    // Marks a web payment as open. The hook must clear the mark on success and on error alike, or
    // the next activation would report the same payment again.
    xsolla->setStartPay(true);
    platform::UserActivity activity{c.type, c.link ? std::optional(url(*c.link)) : std::nullopt};
    ZorvanSDK::sceneUserActivity(activity);
    // Sent at once, on the caller's thread.
    EXPECT_THAT(timeline_->withPrefix("game.zorvanOnPurchaseXsollaResult"), ::testing::ElementsAre(c.result));
    EXPECT_TRUE(timeline_->contains("log Zorvan userActivity : " + c.type));
    // Matched by prefix because the error line goes on with a description that the table does not
    // spell out.
    EXPECT_FALSE(timeline_->withPrefix(c.log).empty());
    EXPECT_FALSE(xsolla->startPay());
    TearDown();
    SetUp();
  }
}

// An activation that finds a payment still marked open reports error 10 and clears the mark. A
// return link handled earlier has already cleared it, so activation then adds nothing to the
// "paid" result.
TEST_F(LifecycleHooksTest, ActivationReportsAWebPaymentLeftWithoutItsReturnOnce) {
  const struct {
    const char* name;
    bool payStationOpen;
    bool returnLinkFirst;
    std::vector<std::string> game;
  } cases[] = {
      {"left open", true, false, {"game.zorvanOnPurchaseXsollaResult error 10"}},
      {"return link first", true, true, {"game.zorvanOnPurchaseXsollaResult paid"}},
      {"nothing open", false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startFacade();
    ZorvanSDK::initialize(game_);
    container_->resolve<ZorvanXsollaBilling>()->setStartPay(c.payStationOpen);
    if (c.returnLinkFirst) {
      ZorvanSDK::sceneUserActivity({platform::kUserActivityTypeBrowsingWeb,
                                    url("https://" + billingHost(true) + "/payment_callback_success?status=paid")});
    }
    ZorvanSDK::sceneDidBecomeActive();
    // The second activation proves that the report is made once, while the social adapter is still
    // told both times.
    ZorvanSDK::sceneDidBecomeActive();
    EXPECT_EQ(timeline_->withPrefix("game.zorvanOnPurchaseXsollaResult"), c.game);
    EXPECT_EQ(timeline_->count("standin ZorvanOdnoklassniki.applicationDidBecomeActive"), 2);
    EXPECT_EQ(timeline_->firstOutOfOrder({"standin ZorvanOdnoklassniki.applicationDidBecomeActive",
                                          "engagement ZorvanIDFAManager.applicationDidBecomeActive"}),
              std::nullopt);
    TearDown();
    SetUp();
  }
}

TEST_F(LifecycleHooksTest, TerminationClosesTheCapturedLogAndSaysGoodbye) {
  startFacade();
  // Start-up is completed first so that the online timer is running and termination has something
  // to stop.
  ASSERT_TRUE(initializeAndWait());
  ZorvanSDK::sceneWillTerminate();
  EXPECT_EQ(timeline_->firstOutOfOrder(
                {"diagnostics ZorvanLogRedirector.stop", "analytics trackEvent sdk_app_closed"}),
            std::nullopt);
  EXPECT_FALSE(facade_->hasOnlineTimer());
}

struct OrientationCase {
  Value keys;
  platform::InterfaceOrientationMask expected;
};

// The framework builds a new fixture for each parameter, so no manual TearDown and SetUp are
// needed here.
class OrientationTest : public FacadeFixture, public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(OrientationTest, OrientationsFollowTheTwoScreenLockKeys) {
  Value info = gameInfo();
  // The case's keys are laid over the usual game settings, so an empty object tests the defaults.
  info.update(GetParam().keys);
  startFacade(info);
  EXPECT_EQ(ZorvanSDK::supportedInterfaceOrientationsWithWindow(nullptr), GetParam().expected);
}

using Mask = platform::InterfaceOrientationMask;
// A key set to false while the other is absent narrows the mask: horizontal false gives landscape,
// vertical false gives portrait. With both absent or both false the two cancel out to
// allButUpsideDown. The last case shows that the text "false" counts as the boolean.
INSTANTIATE_TEST_SUITE_P(
    ScreenLocks, OrientationTest,
    ::testing::Values(OrientationCase{Value::object(), Mask::allButUpsideDown},
                      OrientationCase{{{"ZorvanScreenLockHorizontal", false}}, Mask::landscape},
                      OrientationCase{{{"ZorvanScreenLockVertical", false}}, Mask::portrait},
                      OrientationCase{{{"ZorvanScreenLockVertical", false}, {"ZorvanScreenLockHorizontal", false}},
                                      Mask::allButUpsideDown},
                      OrientationCase{{{"ZorvanScreenLockVertical", "false"}}, Mask::portrait}));

// The values are bit sets: landscape is 8 + 16 = 24, and adding portrait's 2 gives 26.
TEST(InterfaceOrientationMaskTest, MasksHaveThePhonesValues) {
  EXPECT_EQ(static_cast<std::uint64_t>(Mask::landscape), 24u);
  EXPECT_EQ(static_cast<std::uint64_t>(Mask::portrait), 2u);
  EXPECT_EQ(static_cast<std::uint64_t>(Mask::allButUpsideDown), 26u);
}

}  // namespace
}  // namespace zorvan
