#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zorvan/ZorvanSDK.h>

#include "core/settings/ServiceAddresses.h"
#include "core/standin/StandInJournal.h"
#include "presentation/skin/ZorvanSkinManager.h"
#include "support/facade/FacadeFixture.h"
#include "support/facade/RecordingAuthorizeService.h"

namespace zorvan {
namespace {

using testing::FacadeFixture;

class StartupTest : public FacadeFixture {
 protected:
  int requestsTo(const std::string& path) {
    int n = 0;
    for (auto& r : emulator_->requests()) n += r.path == path;
    return n;
  }
  // The path as the emulator sees it, for the set demo /params/api/get/demo_ios_params. The same
  // string serves to count requests and to place a fault, so both address one endpoint.
  std::string parametersPath() const { return std::string("/params/api/get/") + kParameterSet + "_ios_params"; }
};

TEST_F(StartupTest, RunsInOrderFromTheFirstRequestsToTheInitialisationResult) {
  // Differs from the EN fallback, so the stored locale can only have come from the answer.
  emulator_->geoip().setCountry("RU");
  startFacade();
  EXPECT_TRUE(launch());
  ASSERT_TRUE(initializeAndWait());

  // The list names milestones, not the whole timeline: other entries may lie between them, such as
  // the parameter request checked further down. A result of nullopt means that each milestone was
  // found after the one before it.
  EXPECT_EQ(timeline_->firstOutOfOrder({
                "log Zorvan initialize 1.54.5",
                "standin ZorvanAuthorizeService.setClientId demo-client",
                "standin ZorvanSNManager.setClientId demo-client",
                "http GET " + serviceAddresses().geoip,
                // The store observer is installed, and the configuration names no products.
                "game.zorvanOnGetProductsWithResult error 22",
                "storage saveDictionary key_data_json",
                "standin ZorvanAuthorizeService.initialized",
                "log Zorvan checkToken()",
                "standin ZorvanAuthorizeService.checkToken",
                "engagement ZorvanIDFAManager.checkIDFA false",
                "analytics trackEvent sdk_initialized",
                "log Zorvan sdk finish init",
                "game.zorvanOnInitializeResult",
            }),
            std::nullopt);
  // The order check is content with one occurrence, so a second callback has to be ruled out by
  // counting.
  EXPECT_EQ(timeline_->count("game.zorvanOnInitializeResult"), 1);
  EXPECT_TRUE(ZorvanSDK::isInitialized());
  // The parameter request went out before the configuration was stored.
  EXPECT_LT(timeline_->indexOf("http GET " + serviceAddresses().parameters + "api/get/demo_ios_params"),
            timeline_->indexOf("storage saveDictionary key_data_json"));

  // The country arrives on its own turn; the start-up does not wait for it.
  ASSERT_TRUE(runUntil([&] { return timeline_->contains("storage saveString locale RU"); }));
  EXPECT_EQ(requestsTo("/geoip"), 1);
  EXPECT_EQ(requestsTo(parametersPath()), 1);
}

TEST_F(StartupTest, WithoutAClientIdNothingIsSentAndNoCallbackComes) {
  auto info = gameInfo();
  info.erase("ZorvanClientId");
  startFacade(info);
  // Called directly, since initializeAndWait would wait for a result callback that does not come
  // here.
  ZorvanSDK::initialize(game_);
  // Gives queued or delayed work 200 ms to show itself; otherwise the checks for emptiness could
  // pass merely because nothing had run yet.
  platform::RunLoop::main().runFor(std::chrono::milliseconds(200));

  EXPECT_TRUE(timeline_->contains("log Zorvan error: Сlient is not found description-Сlient is not found, kode--1"));
  EXPECT_TRUE(timeline_->withPrefix("game.").empty());
  EXPECT_TRUE(timeline_->withPrefix("http ").empty());
  EXPECT_TRUE(emulator_->requests().empty());
  EXPECT_FALSE(ZorvanSDK::isInitialized());
  EXPECT_EQ(facade_->delegate(), nullptr);

  // A later start-up with a client id is not refused.
  facade_->initialize(game_, std::string("given-client"));
  // A result here proves that the refused attempt did not mark the start-up as running; otherwise
  // this call would only log, as a second initialize does.
  ASSERT_TRUE(waitForInitializeResult());
  EXPECT_TRUE(timeline_->contains("standin ZorvanAuthorizeService.setClientId given-client"));
}

TEST_F(StartupTest, ASecondInitializeDuringOrAfterTheStartUpOnlyLogs) {
  // Holding the parameter set back for 300 ms keeps the first start-up unfinished while the second
  // call is made.
  emulator_->setFault(parametersPath(), emulator::Fault::delayed(std::chrono::milliseconds(300)));
  startFacade();
  auto other = std::make_shared<testing::RecordingDelegate>(timeline_);
  ZorvanSDK::initialize(game_);
  ZorvanSDK::initialize(other);  // while the parameter set is still on its way
  ASSERT_TRUE(waitForInitializeResult());
  ZorvanSDK::initialize(other);  // after the start-up
  platform::RunLoop::main().runFor(std::chrono::milliseconds(100));

  // One entry for the call during the start-up and one for the call after it. The checks that
  // follow show that neither started anything again or replaced the first delegate.
  EXPECT_EQ(timeline_->count("log Zorvan error: Sdk is initializes"), 2);
  EXPECT_EQ(timeline_->count("game.zorvanOnInitializeResult"), 1);
  EXPECT_EQ(timeline_->count("log Zorvan initialize 1.54.5"), 1);
  EXPECT_EQ(facade_->delegate(), game_);
  EXPECT_EQ(requestsTo("/geoip"), 1);
  EXPECT_EQ(requestsTo(parametersPath()), 1);
}

TEST_F(StartupTest, TheConfiguredSkinIsLoadedUnlessItIsTheSampleOrMissing) {
  const struct {
    std::optional<std::string> skin;
    bool loads;
  } cases[] = {{std::nullopt, false}, {"sample", false}, {"winter", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.skin.value_or("(none)"));
    setParameters(c.skin ? Value{{"ZorvanSkinName", *c.skin}} : Value::object());
    startFacade();
    auto skinManager = container_->resolve<ZorvanSkinManager>();
    // Switched on beforehand, so that the false expected for no skin and for sample must come from
    // the start-up switching it off, not from a default.
    skinManager->setSkinNameIsEnable(true);
    ASSERT_TRUE(initializeAndWait());

    const std::string style = "http GET " + ZorvanSkinManager::styleAddress("winter");
    if (c.loads) {
      // The start-up goes on once the skin's image list is applied.
      EXPECT_LT(timeline_->indexOf(style), timeline_->indexOf("standin ZorvanAuthorizeService.initialized"));
      EXPECT_TRUE(skinManager->skinNameIsEnable());
    } else {
      EXPECT_TRUE(timeline_->withPrefix("http GET " + serviceAddresses().skins).empty());
      EXPECT_FALSE(skinManager->skinNameIsEnable());
    }
    // Rebuilds the fixture for the next case. SetUp must follow even after the last case, because
    // the framework calls TearDown once more when the test ends.
    TearDown();
    SetUp();
  }
}

TEST_F(StartupTest, TheCountryIsStoredAndAMissingOneBecomesEN) {
  const struct {
    const char* name;
    std::optional<emulator::Fault> fault;
    std::optional<std::string> country;
    std::optional<std::string> stored;  // none: nothing is stored
  } cases[] = {
      {"country", std::nullopt, "DE", "DE"},
      {"no country", emulator::Fault::answer(200, "{}"), std::nullopt, "EN"},
      {"empty country", std::nullopt, "", "EN"},
      {"failure", emulator::Fault::error(500, 500, "down"), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fault) emulator_->setFault("/geoip", *c.fault);
    if (c.country) emulator_->geoip().setCountry(*c.country);
    startFacade();
    ASSERT_TRUE(initializeAndWait());
    // The country may come after the initialisation result, so this waits for either ending: a
    // stored locale, or the log line of the failure, whose text and code come from the fault in
    // the table.
    ASSERT_TRUE(runUntil([&] {
      return !timeline_->withPrefix("storage saveString locale").empty() ||
             timeline_->contains("log Zorvan error: An error get locale description-down, kode-500");
    }));
    if (c.stored) {
      EXPECT_THAT(timeline_->withPrefix("storage saveString locale"),
                  ::testing::ElementsAre("storage saveString locale " + *c.stored));
    } else {
      EXPECT_TRUE(timeline_->withPrefix("storage saveString locale").empty());
    }
    TearDown();
    SetUp();
  }
}

TEST_F(StartupTest, AFailedParameterDownloadIsLoggedAndTheStartUpStillEnds) {
  emulator_->setFault(parametersPath(), emulator::Fault::error(500, 500, "no parameters"));
  startFacade();
  ASSERT_TRUE(initializeAndWait());
  EXPECT_EQ(timeline_->firstOutOfOrder({"log Zorvan error: jsonConfig error description-no parameters, kode-500",
                                        "standin ZorvanAuthorizeService.initialized", "game.zorvanOnInitializeResult"}),
            std::nullopt);
}

// A sign-in service whose stored-token check answers as the test says.
class CheckingAuthorizeService : public testing::RecordingAuthorizeService {
 public:
  // Passed on unchanged by checkToken: nullopt accepts the token, and the code of an error decides
  // whether the user is signed out or the error is only logged.
  std::optional<Error> answer;
  std::optional<ZorvanAccountData> account;
  void checkToken(ErrorCompletion completion) override {
    record("checkToken");
    completion(answer);
  }
  std::optional<ZorvanAccountData> getAccount() override {
    return account;
  }
  bool logout() override {
    record("logout");
    return true;
  }
  void startAuth() override { record("startAuth"); }
};

TEST_F(StartupTest, ARejectedStoredTokenSignsOutAndStartsTheSignInAgain) {
  // With the licence agreement enabled the sign-in shows its view first; without it the service's
  // startAuth is called.
  const struct {
    bool gate;
    const char* signIn;  // what the sign-in start shows or calls
  } cases[] = {{true, "router showEULAView"}, {false, "standin ZorvanAuthorizeService.startAuth"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gate);
    setParameters(Value{{"ZorvanLicenseAgreementEnabled", c.gate}});
    startFacade();
    auto auth = std::make_shared<CheckingAuthorizeService>();
    auth->answer = Error::make(12, "token is invalid");
    container_->registerService<ZorvanAuthorizeServiceProtocol>([auth](Container&) { return auth; });
    ASSERT_TRUE(initializeAndWait());
    ASSERT_TRUE(runUntil([&] { return timeline_->contains("game.zorvanOnLogout"); }));

    // Code 12 sets off this whole chain, whereas code 500 in the next test goes no further than
    // its log line. The game hears of the logout last, when the new sign-in has already begun.
    EXPECT_EQ(timeline_->firstOutOfOrder({
                  "log Zorvan error: checkToken():  description-token is invalid, kode-12",
                  "diagnostics ZorvanSentry.logout",
                  "analytics trackEvent sdk_account_logout",
                  "standin ZorvanAuthorizeService.logout",
                  "diagnostics ZorvanCrashReport.crashLog Zorvan: authorize",
                  "log Zorvan call authorize()",
                  "analytics trackEvent sdk_call_authorize",
                  c.signIn,
                  "game.zorvanOnLogout",
              }),
              std::nullopt);
    TearDown();
    SetUp();
  }
}

TEST_F(StartupTest, AnAcceptedStoredTokenTagsReportsWithTheAccountAndOtherErrorsAreOnlyLogged) {
  ZorvanAccountData account;
  account.setUserGameId(42);
  const struct {
    const char* name;
    std::optional<Error> answer;
    std::optional<ZorvanAccountData> account;
    std::vector<std::string> expected;
  } cases[] = {
      {"account", std::nullopt, account,
       {"diagnostics ZorvanSentry.setAccountData 42", "analytics setUserGameId 42"}},
      {"no account", std::nullopt, std::nullopt, {"log Zorvan error: getAccount() returned nil"}},
      {"server error", Error::make(500, "down"), std::nullopt, {"log Zorvan error: checkToken():  description-down, kode-500"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startFacade();
    auto auth = std::make_shared<CheckingAuthorizeService>();
    auth->answer = c.answer;
    auth->account = c.account;
    container_->registerService<ZorvanAuthorizeServiceProtocol>([auth](Container&) { return auth; });
    ASSERT_TRUE(initializeAndWait());
    // Lets everything still queued run, so that a sign-out would have been recorded before its
    // absence is checked.
    drainMain();
    EXPECT_EQ(timeline_->firstOutOfOrder(c.expected), std::nullopt);
    EXPECT_FALSE(timeline_->contains("game.zorvanOnLogout"));
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace zorvan
