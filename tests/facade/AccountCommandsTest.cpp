#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zorvan/ZorvanSDK.h>

#include "core/standin/StandInJournal.h"
#include "platform/network/Reachability.h"
#include "sdk/router/ZorvanRouter.h"
#include "support/facade/FacadeFixture.h"
#include "support/facade/RecordingRouter.h"

namespace zorvan {
namespace {

using testing::FacadeFixture;

class AccountCommandsTest : public FacadeFixture {};

TEST_F(AccountCommandsTest, AuthorizeWaitsForTheLicenceAgreementWhileItAwaitsAcceptance) {
  const struct {
    const char* name;
    std::optional<bool> gate;
    bool accepted;
    const char* next;
  } cases[] = {
      {"gate on by default", std::nullopt, false, "router showEULAView"},
      {"accepted", true, true, "standin ZorvanAuthorizeService.startAuth"},
      {"gate off", false, false, "standin ZorvanAuthorizeService.startAuth"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto info = gameInfo();
    // A row with nullopt leaves the key out altogether, so the first case exercises the default
    // rather than an explicit true.
    if (c.gate) info["ZorvanLicenseAgreementEnabled"] = *c.gate;
    startFacade(info);
    // The stored acceptance has to be in place before authorize, which chooses between the
    // agreement and the sign-in when it is called.
    if (c.accepted) container_->resolve<ZorvanStorageDataProtocol>()->saveBool(true, "submit_button");
    ZorvanSDK::authorize();
    EXPECT_EQ(timeline_->firstOutOfOrder({"diagnostics ZorvanCrashReport.crashLog Zorvan: authorize",
                                          "log Zorvan call authorize()",
                                          "analytics trackEvent sdk_call_authorize", c.next}),
              std::nullopt);
    // Exactly one of the two paths may run: the first row gives 1 router line and 0 service calls,
    // the other rows 0 and 1.
    EXPECT_EQ(timeline_->withPrefix("router ").size() + StandInJournal::callsOf("ZorvanAuthorizeService").size(),
              1u);
    // The framework sets the fixture up once per test, so each row rebuilds it by hand. The SetUp
    // after the last row leaves a live fixture for the framework's own TearDown.
    TearDown();
    SetUp();
  }
}

TEST_F(AccountCommandsTest, AcceptingTheAgreementStartsTheSignInItWaitedFor) {
  startFacade();
  ZorvanSDK::authorize();
  ASSERT_TRUE(timeline_->contains("router showEULAView"));
  // The player accepts on the agreement's screen.
  std::make_shared<ZorvanRouter>()->zorvanEULAAccept();
  // The acceptance must be stored before authorize runs again, or the gate would still be closed
  // and the agreement would be shown a second time.
  EXPECT_EQ(timeline_->firstOutOfOrder({"storage saveBool submit_button true",
                                        "analytics trackEvent sdk_eula_accepted",
                                        "diagnostics ZorvanCrashReport.crashLog Zorvan: authorize",
                                        "standin ZorvanAuthorizeService.startAuth"}),
            std::nullopt);
  EXPECT_EQ(timeline_->count("router showEULAView"), 1);
}

TEST_F(AccountCommandsTest, WithNowhereToShowItsScreenTheSignInEndsWithOneErrorToTheGame) {
  // The screen the attempt waits on: the licence agreement (gate on), else the sign-in screen.
  for (const bool gate : {true, false}) {
    SCOPED_TRACE(gate ? "licence agreement" : "sign-in screen");
    startFacade(Value{{"ZorvanClientId", kClientId}, {"ZorvanLicenseAgreementEnabled", gate}});
    ASSERT_TRUE(initializeAndWait());
    // The root view controller is removed only after a successful start-up, so the failure comes
    // from presenting the screen and not from initialisation.
    std::dynamic_pointer_cast<testing::RecordingRouter>(container_->resolve<ZorvanRouterProtocol>())
        ->setRootViewController(nullptr);
    // Start-up lines are dropped here so that the checks below see only what authorize caused.
    timeline_->clear();
    ZorvanSDK::authorize();
    drainMain();
    EXPECT_EQ(timeline_->withPrefix("game.zorvanOnAuthorizeWithResult"),
              (std::vector<std::string>{"game.zorvanOnAuthorizeWithResult error -1"}));
    EXPECT_TRUE(timeline_->contains("analytics trackEvent sdk_account_login"));
    EXPECT_TRUE(timeline_->withPrefix("router show").empty());
    // Counts the matching lines, each comparison adding 0 or 1, so that a message logged twice
    // fails as well as a missing one.
    std::size_t logged = 0;
    for (const auto& line : timeline_->withPrefix("log ")) logged += line.find("no window to present") != std::string::npos;
    EXPECT_EQ(logged, 1u);
    TearDown();
    SetUp();
  }
}

TEST_F(AccountCommandsTest, ARefusedSignInStillTracksTheLoginBeforeTheGameHearsIt) {
  startFacade(Value{{"ZorvanClientId", kClientId}, {"ZorvanLicenseAgreementEnabled", false}});
  ASSERT_TRUE(initializeAndWait());
  platform::setReachabilityOverride(false);
  ZorvanSDK::authorize();
  drainMain();
  // The override is set through a free function outside the fixture, so it is cleared here to keep
  // later tests from running offline.
  platform::setReachabilityOverride(std::nullopt);
  EXPECT_EQ(timeline_->firstOutOfOrder({"standin ZorvanAuthorizeService.startAuth",
                                        "analytics trackEvent sdk_account_login",
                                        "game.zorvanOnAuthorizeWithResult error 9"}),
            std::nullopt);
}

TEST_F(AccountCommandsTest, LogoutSignsOutEverywhereThenTellsTheGameOnTheMainQueue) {
  startFacade();
  ASSERT_TRUE(initializeAndWait());
  ZorvanSDK::logout();
  // Checked before the queue is drained: a callback made inside logout itself would fail here.
  EXPECT_FALSE(timeline_->contains("game.zorvanOnLogout"));
  drainMain();
  EXPECT_EQ(timeline_->firstOutOfOrder({"diagnostics ZorvanSentry.logout",
                                        "analytics trackEvent sdk_account_logout",
                                        "standin ZorvanAuthorizeService.logout", "game.zorvanOnLogout"}),
            std::nullopt);
}

TEST_F(AccountCommandsTest, AnAccountResultTagsTheReportsAndWelcomesThePlayer) {
  const struct {
    const char* title;
    bool guest;
    std::optional<std::string> displayName;
    std::optional<std::string> nameKey;  // the name is a localised text for a guest
    std::string name;
  } cases[] = {
      {"named", false, "Ann", std::nullopt, "Ann"},
      {"guest", true, "Guest 7", "guest", ""},
      {"no name", false, std::nullopt, std::nullopt, "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    startFacade();
    ASSERT_TRUE(initializeAndWait());
    ZorvanAccountData account;
    account.setUserGameId(77);
    account.setIsGuest(c.guest);
    account.setDisplayName(c.displayName);
    facade_->onAccountDataComplete(account, std::nullopt);
    EXPECT_EQ(timeline_->firstOutOfOrder({"game.zorvanOnGetAccountWithResult 77", "diagnostics ZorvanSentry.setAccountData 77",
                                          "analytics setUserGameId 77"}),
              std::nullopt);
    auto bundle = container_->resolve<ZorvanBundleProtocol>();
    // A guest is greeted with the localised text for "guest", not with the display name "Guest 7";
    // an account without a name gets "-".
    const std::string name = c.nameKey ? bundle->string(*c.nameKey) : c.name;
    // ElementsAre also requires that there is exactly one toast.
    EXPECT_THAT(timeline_->withPrefix("router showToastView"),
                ::testing::ElementsAre("router showToastView " + bundle->string("welcome") + " " + name + "!"));
    if (!c.guest && c.displayName) {
      EXPECT_TRUE(timeline_->contains("tiktok setDisplayName Ann"));
    }
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace zorvan
