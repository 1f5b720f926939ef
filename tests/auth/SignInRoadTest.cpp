/*
 * Drives sign-in, sign-out, deletion and the profile screen through ZorvanSDK and the authorize
 * service against an emulated server. A test starts the facade, issues commands, runs the loop
 * until an expected entry appears where the answer comes over the network, and then checks the
 * timeline, the emulator's requests or the SDK's state. The timeline holds game callbacks,
 * screens, HTTP calls, storage writes, analytics and log lines in one list, so order can be
 * checked across them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zorvan/ZorvanSDK.h>

#include "auth/service/ZorvanAuthorizeServiceProtocol.h"
#include "core/settings/ServiceAddresses.h"
#include "core/storage/ZorvanStorageDataProtocol.h"
#include "platform/network/Reachability.h"
#include "support/facade/FacadeFixture.h"

namespace zorvan {
namespace {

// Answers travel through the loopback services; a loaded machine can be slow.
constexpr auto kAnswerBound = std::chrono::seconds(30);

using ::testing::ElementsAre;
using testing::FacadeFixture;

const std::string kSignIn = "/account-dev/api/auth/signin";
const std::string kUserGame = "/account-dev/api/auth/user_game";

class SignInRoadTest : public FacadeFixture {
 protected:
  // The reachability override is set through a free function, outside the fixture, so one left by
  // an offline test would carry over into the next.
  void TearDown() override {
    platform::setReachabilityOverride(std::nullopt);
    FacadeFixture::TearDown();
  }

  // Turns the licence agreement off so that it does not stand in front of the sign-in screens; the
  // profile test passes plain gameInfo() to meet it.
  static Value openInfo() {
    auto info = gameInfo();
    info["ZorvanLicenseAgreementEnabled"] = false;
    return info;
  }
  void startInitialized(const Value& info = openInfo()) {
    startFacade(info);
    ASSERT_TRUE(initializeAndWait());
    // Draining comes before clearing, so start-up work still queued cannot add entries to the
    // emptied timeline.
    drainMain();
    timeline_->clear();
  }
  std::shared_ptr<ZorvanAuthorizeServiceProtocol> auth() { return container_->resolve<ZorvanAuthorizeServiceProtocol>(); }
  bool waitFor(const std::string& entry) {
    return runUntil([&] { return timeline_->contains(entry); }, kAnswerBound);
  }
  // Signs in as a guest and waits for the account.
  void signInAsGuest() {
    auth()->auth(ZorvanSNType::guest);
    // Any entry with this prefix ends the wait, an error result included, and one left from an
    // earlier sign-in would end it at once, so callers must come here without one in the timeline.
    ASSERT_TRUE(runUntil([&] { return !timeline_->withPrefix("game.zorvanOnGetAccountWithResult").empty(); }, kAnswerBound));
    drainMain();
  }
  int requestsTo(const std::string& path) {
    int n = 0;
    for (auto& r : emulator_->requests()) n += r.path == path;
    return n;
  }
};

TEST_F(SignInRoadTest, AGuestSignsInAndARestartResumesTheStoredSessionWithoutSigningInAgain) {
  startInitialized();
  ZorvanSDK::authorize();
  // No stored session and no automatic sign-in: the player chooses on the sign-in screen.
  EXPECT_TRUE(timeline_->contains("router showAuthView false"));
  signInAsGuest();

  const auto token = ZorvanSDK::getToken();
  ASSERT_TRUE(token && token->accessToken());
  EXPECT_TRUE(emulator_->account().accountOfToken(*token->accessToken()));
  // The game hears the token before the account is requested, and both token and account are
  // stored after that request. Other entries, such as the showAuthView above, may be present,
  // because the check is on relative order and gives nullopt when it holds.
  EXPECT_EQ(timeline_->firstOutOfOrder({
                "router showLoadingView",
                "http POST " + serviceAddresses().accountDev + "auth/signin",
                "router dismissLoading",
                "analytics trackEvent sdk_account_login",
                "game.zorvanOnAuthorizeWithResult " + *token->accessToken(),
                "http GET " + serviceAddresses().accountDev + "auth/user_game",
                "storage saveTokenToDefaults token",
                "storage saveAccountDataToDefaults 1001",
                "game.zorvanOnGetAccountWithResult 1001",
            }),
            std::nullopt)
      << ::testing::PrintToString(timeline_->entries());
  EXPECT_EQ(timeline_->withPrefix("router showToastView").size(), 1u);
  ASSERT_TRUE(ZorvanSDK::isLoggedIn());
  ASSERT_TRUE(ZorvanSDK::getAccountData());
  EXPECT_TRUE(ZorvanSDK::getAccountData()->isGuest());

  restartFacade();
  ASSERT_TRUE(initializeAndWait());
  drainMain();
  timeline_->clear();
  // Forgets the first launch's sign-in request, so the count of 0 at the end speaks for the second
  // launch alone.
  emulator_->clearRequests();
  ZorvanSDK::authorize();
  ASSERT_TRUE(runUntil([&] { return !timeline_->withPrefix("game.zorvanOnGetAccountWithResult").empty(); }, kAnswerBound))
      << ::testing::PrintToString(timeline_->entries());
  EXPECT_THAT(timeline_->withPrefix("game."), ElementsAre("game.zorvanOnAuthorizeWithResult " + *token->accessToken(),
                                                          "game.zorvanOnGetAccountWithResult 1001"));
  EXPECT_EQ(requestsTo(kSignIn), 0);
}

TEST_F(SignInRoadTest, CommandsAreRefusedOfflineAndBeforeInitialisationAndNothingIsCleared) {
  const struct {
    const char* name;
    bool initialized;
    std::int64_t code;
    std::size_t heard;  // before the start-up ends the service has nobody to tell
  } cases[] = {{"offline", true, 9, 4}, {"not initialised", false, 7, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startFacade(openInfo());
    if (c.initialized) {
      ASSERT_TRUE(initializeAndWait());
      drainMain();
    }
    // A session of an earlier launch.
    container_->resolve<ZorvanStorageDataProtocol>()->saveTokenToDefaults(ZorvanToken("kept", 0, 0));
    // Connectivity is cut after start-up has finished, which leaves it the one reason for the
    // refusal.
    if (c.code == 9) platform::setReachabilityOverride(false);
    timeline_->clear();
    ZorvanSDK::authorize();
    ZorvanSDK::logout();
    auth()->auth(ZorvanSNType::guest);
    auth()->startBinding(true);
    drainMain();
    const std::string refusal = "game.zorvanOnAuthorizeWithResult error " + std::to_string(c.code);
    // Four commands were given, so offline the vector holds four copies of error 9; before
    // initialisation it is empty, and the refusals appear in the log alone, which gets four lines
    // in both cases.
    EXPECT_EQ(timeline_->withPrefix("game."), std::vector<std::string>(c.heard, refusal));
    EXPECT_EQ(timeline_
                  ->withPrefix("log Zorvan error: Authorize service: " +
                               std::string(c.code == 9 ? "problems with an internet connection! "
                                                       : "Sdk initialize hasn't finished! "))
                  .size(),
              4u);
    // The start-up's consent prompt has had its answer (initializeAndWait): no screen at all.
    EXPECT_TRUE(timeline_->withPrefix("router ").empty()) << ::testing::PrintToString(timeline_->entries());
    EXPECT_TRUE(timeline_->withPrefix("http ").empty()) << ::testing::PrintToString(timeline_->entries());
    EXPECT_EQ(ZorvanSDK::getToken()->accessToken(), "kept");
    // Run by hand to give the next case a fresh fixture. SetUp after the last case leaves
    // something for the framework's own TearDown to take down.
    TearDown();
    SetUp();
  }
}

TEST_F(SignInRoadTest, AFailedSignInReportsOnceStoresNothingAndKeepsThePreviousSession) {
  // The second number decides the outcome, not the status: status 400 with 2022790 opens the
  // attention screen, while 400 with 400 reports error 400 to the game. A missing, empty or "-"
  // token gives 12, and a body that is not a dictionary gives 2. The -1 means that one callback is
  // expected but its text is not compared.
  const struct {
    const char* name;
    emulator::Fault fault;
    std::optional<std::int64_t> reported;  // none: the attention screen explains it instead
  } cases[] = {
      {"banned", emulator::Fault::error(403, 20840, "banned"), std::nullopt},
      {"deleted", emulator::Fault::error(403, 20841, "deleted"), std::nullopt},
      {"e-mail in use", emulator::Fault::error(400, 2002111, "in use"), std::nullopt},
      {"progress busied", emulator::Fault::error(400, 2002112, "busied"), std::nullopt},
      {"no progress", emulator::Fault::error(400, 2002113, "none"), std::nullopt},
      {"social busied", emulator::Fault::error(400, 2022790, "busied"), std::nullopt},
      {"other 4xx", emulator::Fault::error(400, 400, "bad"), 400},
      {"server down", emulator::Fault::error(500, 500, "down"), 500},
      {"no token in the answer", emulator::Fault::answer(200, "{}"), 12},
      {"empty token", emulator::Fault::answer(200, R"({"access_token":""})"), 12},
      {"dash token", emulator::Fault::answer(200, R"({"access_token":"-"})"), 12},
      {"no dictionary", emulator::Fault::answer(200, "[]"), 2},
      {"malformed", emulator::Fault::malformedBody(), 2},
      {"connection reset", emulator::Fault::droppedConnection(), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startInitialized();
    // Stored before the timeline is cleared, because this save would otherwise count as a storage
    // entry in the check that a failed sign-in stores nothing.
    container_->resolve<ZorvanStorageDataProtocol>()->saveTokenToDefaults(ZorvanToken("kept", 0, 0));
    emulator_->setFault(kSignIn, c.fault);
    timeline_->clear();
    auth()->auth(ZorvanSNType::guest);
    // The loading view is dismissed in both outcomes, so it serves as the common end mark;
    // draining then lets a callback or attention screen that follows it arrive.
    ASSERT_TRUE(runUntil([&] { return timeline_->contains("router dismissLoading"); }, kAnswerBound));
    drainMain();
    if (c.reported) {
      const auto game = timeline_->withPrefix("game.");
      ASSERT_EQ(game.size(), 1u);
      if (*c.reported >= 0) {
        EXPECT_EQ(game[0], "game.zorvanOnAuthorizeWithResult error " + std::to_string(*c.reported));
      }
      EXPECT_TRUE(timeline_->withPrefix("router showAttentionAuthView").empty());
    } else {
      EXPECT_TRUE(timeline_->withPrefix("game.").empty());
      EXPECT_EQ(timeline_->count("router showAttentionAuthView"), 1);
    }
    EXPECT_TRUE(timeline_->withPrefix("storage saveTokenToDefaults").empty());
    EXPECT_TRUE(timeline_->withPrefix("storage saveAccountDataToDefaults").empty());
    EXPECT_EQ(ZorvanSDK::getToken()->accessToken(), "kept");
    EXPECT_EQ(requestsTo(kUserGame), 0);
    TearDown();
    SetUp();
  }
}

TEST_F(SignInRoadTest, AFailedAccountRequestKeepsTheNewTokenButNoStaleAccount) {
  const struct {
    const char* name;
    emulator::Fault fault;
    std::int64_t code;
  } cases[] = {
      {"no user_game_id", emulator::Fault::answer(200, R"({"display_name":"x"})"), 6},
      {"no dictionary", emulator::Fault::answer(200, "[]"), 6},
      {"server down", emulator::Fault::error(500, 500, "down"), 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startInitialized();
    // Someone else's account from an earlier session.
    ZorvanAccountData stale;
    // Id 7 belongs to the old session; it must not survive next to the new token when the account
    // request fails.
    stale.setUserGameId(7);
    auto storage = container_->resolve<ZorvanStorageDataProtocol>();
    storage->saveTokenToDefaults(ZorvanToken("someone-else", 0, 0));
    storage->saveAccountDataToDefaults(stale);
    // The fault sits on the account request alone, so sign-in itself succeeds and a new token
    // replaces the old one.
    emulator_->setFault(kUserGame, c.fault);
    auth()->auth(ZorvanSNType::guest);
    ASSERT_TRUE(runUntil([&] { return !timeline_->withPrefix("game.zorvanOnGetAccountWithResult").empty(); }, kAnswerBound));
    EXPECT_THAT(timeline_->withPrefix("game.zorvanOnGetAccountWithResult"),
                ElementsAre("game.zorvanOnGetAccountWithResult error " + std::to_string(c.code)));
    EXPECT_FALSE(ZorvanSDK::getAccountData());
    EXPECT_NE(ZorvanSDK::getToken()->accessToken(), "someone-else");
    TearDown();
    SetUp();
  }
}

TEST_F(SignInRoadTest, SignOutHappensOnlyWhenTheServiceSignsOut) {
  startInitialized();
  signInAsGuest();
  const auto token = *ZorvanSDK::getToken()->accessToken();

  platform::setReachabilityOverride(false);
  timeline_->clear();
  ZorvanSDK::logout();
  drainMain();
  EXPECT_THAT(timeline_->withPrefix("game."), ElementsAre("game.zorvanOnAuthorizeWithResult error 9"));
  EXPECT_TRUE(ZorvanSDK::isLoggedIn());

  platform::setReachabilityOverride(std::nullopt);
  timeline_->clear();
  ZorvanSDK::logout();
  // Checked before draining: the local session is gone when logout() returns, while the emulator
  // may drop the token later, which is why the last line waits.
  EXPECT_FALSE(ZorvanSDK::isLoggedIn());
  EXPECT_FALSE(ZorvanSDK::getAccountData());
  drainMain();
  EXPECT_THAT(timeline_->withPrefix("game."), ElementsAre("game.zorvanOnLogout"));
  ASSERT_TRUE(runUntil([&] { return !emulator_->account().accountOfToken(token); }, kAnswerBound));
}

TEST_F(SignInRoadTest, DeletionsReportInTheirOrderAndNeedAStoredSession) {
  startInitialized();
  ZorvanSDK::deleteAccount();
  ZorvanSDK::deleteProgresses();
  drainMain();
  // Without a session nothing is sent, and the game hears code 12 through each callback.
  EXPECT_THAT(timeline_->withPrefix("game."), ElementsAre("game.zorvanOnDeleteAccountResult error 12",
                                                          "game.zorvanOnDeleteProgressesResult error 12"));
  EXPECT_TRUE(timeline_->withPrefix("http ").empty());
  EXPECT_EQ(timeline_->firstOutOfOrder({"analytics trackEvent sdk_delete_account",
                                        "analytics trackEvent sdk_delete_progresses"}),
            std::nullopt);

  signInAsGuest();
  timeline_->clear();
  ZorvanSDK::deleteProgresses();
  // Deleting progresses ends the session as well, and the logout callback comes last, so waiting
  // for it covers both.
  ASSERT_TRUE(waitFor("game.zorvanOnLogout"));
  EXPECT_THAT(timeline_->withPrefix("game."),
              ElementsAre("game.zorvanOnDeleteProgressesResult", "game.zorvanOnLogout"));
  EXPECT_FALSE(ZorvanSDK::isLoggedIn());

  signInAsGuest();
  const auto id = ZorvanSDK::getAccountData()->userGameId();
  timeline_->clear();
  ZorvanSDK::deleteAccount();
  ASSERT_TRUE(waitFor("game.zorvanOnDeleteAccountResult"));
  // Gives a stray logout callback the chance to show: deleting the account ends the session
  // without zorvanOnLogout, unlike deleting progresses.
  drainMain();
  EXPECT_THAT(timeline_->withPrefix("game."), ElementsAre("game.zorvanOnDeleteAccountResult"));
  EXPECT_FALSE(ZorvanSDK::isLoggedIn());
  EXPECT_TRUE(emulator_->account().account(id)->deleted);
}

TEST_F(SignInRoadTest, AStoredGuestLinksAndTimesOutAsConfigured) {
  auto info = openInfo();
  info["ZorvanGuestTimeoutEnabled"] = true;
  startInitialized(info);
  signInAsGuest();
  timeline_->clear();
  // Linking: the own-account page opens in binding mode for a guest.
  auth()->auth(ZorvanSNType::tarvo);
  EXPECT_TRUE(timeline_->contains("router showAuthTarvoView true"));
  // A timed-out guest gets the attention screen instead of a new guest sign-in.
  clock_->advance(std::chrono::seconds(5));
  // The sign-in above already made one request to this path; without clearing, the count below
  // would be 1 and not 0.
  emulator_->clearRequests();
  auth()->auth(ZorvanSNType::guest);
  EXPECT_EQ(timeline_->firstOutOfOrder({"router dismiss", "router showAttentionView"}), std::nullopt);
  EXPECT_EQ(requestsTo(kSignIn), 0);
  // Entering another account signs out first, then offers the sign-in screen.
  auth()->startBinding(false);
  // No wait is needed here: the sign-out and the new screen both happen inside startBinding.
  EXPECT_FALSE(ZorvanSDK::isLoggedIn());
  EXPECT_TRUE(timeline_->contains("router showAuthView false"));
}

TEST_F(SignInRoadTest, ACompletionWithoutTokenOrErrorFailsWithCode2) {
  startInitialized();
  // An empty token with an empty error must not pass as success. The callback is checked without
  // draining, so authComplete has to report it before it returns.
  auth()->authComplete(std::nullopt, std::nullopt);
  EXPECT_THAT(timeline_->withPrefix("game."), ElementsAre("game.zorvanOnAuthorizeWithResult error 2"));
  EXPECT_FALSE(ZorvanSDK::isLoggedIn());
}

TEST_F(SignInRoadTest, TheProfileOpensWhenSignedInAndWaitsForTheLicenceAgreement) {
  // Uses gameInfo() unchanged, so the agreement screen comes first. The three calls to showProfile
  // then meet three states in turn: agreement open, agreement accepted without a session, and
  // signed in.
  startInitialized(gameInfo());
  ZorvanSDK::showProfile();
  EXPECT_TRUE(timeline_->contains("router showEULAView"));
  // This stored flag is what lets the next showProfile past the agreement screen.
  container_->resolve<ZorvanStorageDataProtocol>()->saveBool(true, "submit_button");
  timeline_->clear();
  ZorvanSDK::showProfile();
  EXPECT_TRUE(timeline_->contains("router showAuthView false"));
  signInAsGuest();
  timeline_->clear();
  ZorvanSDK::showProfile();
  EXPECT_EQ(timeline_->firstOutOfOrder({"analytics trackEvent sdk_profile_open", "router showProfileView"}),
            std::nullopt);
}

}  // namespace
}  // namespace zorvan
