/*
 * Checks remote configuration end to end against an emulated Firebase: lookups through the SDK,
 * fetches through the adapter, and the installation that each fetch has to name. A test sets the
 * emulator's values first, then launches the game, fetches, and compares both the answers and the
 * requests the emulator recorded. Time moves only when a test advances the clock, and it must do
 * so before a second fetch can reach the network. A failed fetch completes like a good one, so
 * failures show in the log and in the values that stay.
 */
#include <gmock/gmock.h>

#include <zorvan/ZorvanSDK.h>

#include "core/config/ZorvanConfigFirebaseProtocol.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/firebase/FirebaseInstallationsClient.h"
#include "platform/json/BoundedJson.h"
#include "platform/log/LogSink.h"
#include "platform/secure/SecureStore.h"
#include "telemetry/EngagementFixture.h"
#include "telemetry/firebase/ZorvanConfigFirebase.h"

namespace zorvan::testing {
namespace {

// Compared whole by fetches() and used as the key for faults. If it differed from the path the
// client asks for, the checks that no fetch was sent would pass for the wrong reason.
constexpr const char* kFetchPath = "/remoteconfig/v1/projects/123456789012/namespaces/firebase:fetch";
constexpr const char* kInstallationsPath = "/installations/v1/projects/123456789012/installations";

class RemoteConfigTest : public EngagementFixture {
 protected:
  // The parameter set and the template hold different answers for the same three keys, so a result
  // tells which source gave it: level 3 is local, 7 is remote. Remote values are text, so the
  // typed lookups have to convert them.
  void SetUp() override {
    EngagementFixture::SetUp();
    setParameters(Value{{"ZorvanAbTitle", "params"}, {"ZorvanAbLevel", 3}, {"ZorvanAbOn", false},
                        {"ZorvanAbOnlyParams", "kept"}});
    emulator_->remoteConfig().setValues({{"ZorvanAbTitle", "remote"}, {"ZorvanAbLevel", "7"}, {"ZorvanAbOn", "true"}});
  }

  // Resolved at each call, so no test carries an adapter across a relaunch. The cast gives null if
  // the container holds another implementation.
  std::shared_ptr<ZorvanConfigFirebase> remote() {
    return std::dynamic_pointer_cast<ZorvanConfigFirebase>(container_->resolve<ZorvanConfigFirebaseProtocol>());
  }

  // One fetch through the adapter; answers how many times its completion ran.
  int fetchOnce() {
    // Shared with the completion, which may still run after the wait below has given up.
    auto calls = std::make_shared<std::atomic<int>>(0);
    remote()->fetchRemoteConfig([calls](const std::optional<Error>& error) {
      // Holds for failing fetches too: the tests that provoke a failure also pass through here and
      // look for it in the log.
      EXPECT_FALSE(error);
      ++*calls;
    });
    eventually([&] { return *calls > 0; });
    // Lets a second, unwanted completion run before the count is read. A fetch that never
    // completes answers 0, so callers compare with 1.
    drainMain();
    return *calls;
  }

  std::vector<emulator::Request> fetches() const {
    std::vector<emulator::Request> out;
    for (const auto& r : emulator_->requests()) {
      if (r.path == kFetchPath) out.push_back(r);
    }
    return out;
  }
};

TEST_F(RemoteConfigTest, RemoteValuesComeFirstInEveryLookupOnceFetched) {
  launchGame();
  ASSERT_TRUE(initializeAndWait());

  EXPECT_EQ(ZorvanSDK::ABTestGetString("ZorvanAbTitle", "default"), "remote");
  // Nothing is set under this key, yet the lookup must find the value of ZorvanAbTitle.
  EXPECT_EQ(ZorvanSDK::ABTestGetString("TarvoAbTitle", "default"), "remote");
  EXPECT_EQ(ZorvanSDK::ABTestGetInteger("ZorvanAbLevel", 0), 7);
  EXPECT_DOUBLE_EQ(ZorvanSDK::ABTestGetNumber("ZorvanAbLevel", 0), 7.0);
  EXPECT_TRUE(ZorvanSDK::ABTestGetBool("ZorvanAbOn", false));
  // Keys the template does not hold fall through to the parameter set, then to the default.
  EXPECT_EQ(ZorvanSDK::ABTestGetString("ZorvanAbOnlyParams", "default"), "kept");
  EXPECT_EQ(ZorvanSDK::ABTestGetInteger("ZorvanAbMissing", 42), 42);

  auto request = fetches().at(0);
  auto body = request.json().value();
  EXPECT_EQ(body["appId"], emulator_->firebaseProject().appId);
  EXPECT_EQ(body["appInstanceId"].get<std::string>().size(), 22u);
  EXPECT_EQ(request.header("X-Goog-Api-Key"), emulator_->firebaseProject().apiKey);
}

TEST_F(RemoteConfigTest, APercentageConditionReachesTheInstallationRegisteredWithFirebase) {
  // At 100 per cent the result does not depend on which id the installation gets.
  emulator_->remoteConfig().setPercentValue("ZorvanAbTitle", "rolled out", 100);
  launchGame();
  ASSERT_TRUE(initializeAndWait());
  EXPECT_EQ(ZorvanSDK::ABTestGetString("ZorvanAbTitle", "default"), "rolled out");

  // The fetch names the installation the service registered, with its token.
  ASSERT_EQ(emulator_->installations().registrations(), 1);
  const auto fetch = fetches().at(0);
  const std::string fid = fetch.json().value()["appInstanceId"];
  const auto token = fetch.header("X-Goog-Firebase-Installations-Auth");
  ASSERT_TRUE(token);
  EXPECT_TRUE(emulator_->installations().authorizes(fid, *token));
  // Its secrets are in the secure store only: never in the user defaults nor in a log line.
  const auto kept = platform::parseJson(
      platform::standardSecureStore()->read(platform::FirebaseInstallationsClient::kEntry).value_or(""));
  ASSERT_TRUE(kept && kept->is_object());
  EXPECT_EQ((*kept)["fid"], fid);
  const std::string refreshToken = (*kept)["refreshToken"];
  for (const auto& key : platform::standardUserDefaults()->keys("")) {
    // The whole value is dumped to text, so a secret nested inside an object is found as well.
    const auto value = platform::standardUserDefaults()->object(key).value_or(Value()).dump();
    EXPECT_EQ(value.find(refreshToken), std::string::npos) << key;
    EXPECT_EQ(value.find(*token), std::string::npos) << key;
  }
  // Logs both secrets on purpose. The zero counts below then show that the log itself keeps them
  // out, not merely that no caller happened to write them.
  platform::logSink()->write(platform::LogLevel::error, "echoed " + refreshToken + " and " + *token);
  EXPECT_EQ(logCount(refreshToken), 0);
  EXPECT_EQ(logCount(*token), 0);
}

TEST_F(RemoteConfigTest, TheInstallationIsKeptRefreshedAndRegisteredAnewWhenTheServiceForgetsIt) {
  emulator_->remoteConfig().setPercentValue("ZorvanAbTitle", "rolled out", 100);
  launchGame();
  ASSERT_EQ(fetchOnce(), 1);
  const auto fidOf = [](const emulator::Request& fetch) { return fetch.json().value()["appInstanceId"].get<std::string>(); };
  const std::string fid = fidOf(fetches().at(0));
  const struct {
    const char* name;
    std::function<void()> act;
    // Totals since the first launch, not per step: one registration and no generation before the
    // table starts.
    int registrations, generations;
    bool sameFid;
  } steps[] = {
      // A new process finds the installation and its live token.
      {"relaunched", [&] { relaunchGame(); }, 1, 0, true},
      // Under an hour of the week's token left: a new one, through the refresh token.
      {"token about to expire",
       [&] {
         emulator_->installations().expireAuthTokens();
         // 167 of the week's 168 hours pass here, and the loop's own advances take the token into
         // its last hour.
         advance(std::chrono::hours(24 * 7 - 1));
       },
       1, 1, true},
      // The service no longer knows it: the installation is registered anew.
      {"installation deleted",
       [&] {
         emulator_->installations().deleteInstallation(fid);
         // A full week outlasts the token, so the client has to turn to the service and learns of
         // the deletion. Registrations rise to 2 while the id stays the same.
         advance(std::chrono::hours(24 * 7));
       },
       2, 1, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    // Without this the fetch would be answered from the kept values, and fetches().back() would
    // still be the previous step's request.
    advance(platform::seconds(ZorvanConfigFirebase::kMinimumFetchIntervalSeconds));
    ASSERT_EQ(fetchOnce(), 1);
    EXPECT_EQ(emulator_->installations().registrations(), step.registrations);
    EXPECT_EQ(emulator_->installations().generations(), step.generations);
    EXPECT_EQ(fidOf(fetches().back()) == fid, step.sameFid);
    EXPECT_EQ(remote()->getString("ZorvanAbTitle"), "rolled out");
  }
  EXPECT_TRUE(fetches().back().json().value()["appInstanceId"].is_string());
}

TEST_F(RemoteConfigTest, AFetchWithoutAnInstallationFailsAndKeepsTheValues) {
  launchGame();
  ASSERT_EQ(fetchOnce(), 1);
  ASSERT_EQ(remote()->getString("ZorvanAbTitle"), "remote");
  // A new text at the service tells a fetch that got through from values merely kept.
  emulator_->remoteConfig().setValue("ZorvanAbTitle", "unseen");
  emulator_->setFault(kInstallationsPath, emulator::Fault::answer(503, R"({"error":{"code":503,"message":"busy"}})"));
  relaunchGame();
  advance(platform::seconds(ZorvanConfigFirebase::kMinimumFetchIntervalSeconds));
  // The kept installation serves: the service's trouble does not reach the fetch.
  EXPECT_EQ(fetchOnce(), 1);
  EXPECT_EQ(remote()->getString("ZorvanAbTitle"), "unseen");

  platform::standardSecureStore()->remove(platform::FirebaseInstallationsClient::kEntry);
  // The removal must be complete before the relaunch, or the new process could still find the
  // installation.
  platform::standardSecureStore()->synchronize();
  relaunchGame();
  emulator_->remoteConfig().setValue("ZorvanAbTitle", "unseen again");
  advance(platform::seconds(ZorvanConfigFirebase::kMinimumFetchIntervalSeconds));
  const auto before = fetches().size();
  EXPECT_EQ(fetchOnce(), 1);
  EXPECT_TRUE(eventually([&] { return logCount("Error remote config") == 1; }));
  // With no installation to name, the client gives up before sending the fetch itself, so "unseen
  // again" never arrives.
  EXPECT_EQ(fetches().size(), before);
  EXPECT_EQ(remote()->getString("ZorvanAbTitle"), "unseen");
}

TEST_F(RemoteConfigTest, AnEmptyRemoteTextCountsAsAbsent) {
  emulator_->remoteConfig().setValues({{"ZorvanAbTitle", ""}});
  launchGame();
  ASSERT_TRUE(initializeAndWait());
  // The lookup goes on to the parameter set, not straight to the default.
  EXPECT_EQ(ZorvanSDK::ABTestGetString("ZorvanAbTitle", "default"), "params");
}

TEST_F(RemoteConfigTest, TheAdapterAnswersNothingBeforeItsFirstFetchAndTextForEveryKeyAfterwards) {
  launchGame();
  // No value at all before a fetch, but an empty text for an unknown key after one. Lookups treat
  // that empty text as absent, which is how missing keys fall through.
  EXPECT_EQ(remote()->getString("ZorvanAbTitle"), std::nullopt);
  EXPECT_EQ(fetchOnce(), 1);
  EXPECT_EQ(remote()->getString("ZorvanAbTitle"), "remote");
  EXPECT_EQ(remote()->getString("NoSuchKey"), "");
}

TEST_F(RemoteConfigTest, WithoutTheFirebaseFileAFetchCompletesOnceAndIsLogged) {
  startFacade();
  launch();
  EXPECT_EQ(fetchOnce(), 1);
  EXPECT_TRUE(eventually([&] { return logCount("Error remote config") == 1; }));
  EXPECT_TRUE(fetches().empty());
  // Even a failed first fetch ends the state in which the adapter answers nothing.
  EXPECT_EQ(remote()->getString("ZorvanAbTitle"), "");
}

TEST_F(RemoteConfigTest, FetchesWithinTheMinimumIntervalAreAnsweredWithoutARequest) {
  launchGame();
  ASSERT_EQ(fetchOnce(), 1);
  // The generation must stay put while the template is unchanged, even after a request, and grow
  // once new values are activated.
  const auto generation = remote()->valuesGeneration();
  EXPECT_EQ(fetchOnce(), 1);
  EXPECT_EQ(fetches().size(), 1u);

  // After the interval the client asks again with the template's ETag: nothing changed.
  advance(platform::seconds(ZorvanConfigFirebase::kMinimumFetchIntervalSeconds));
  EXPECT_EQ(fetchOnce(), 1);
  ASSERT_EQ(fetches().size(), 2u);
  EXPECT_THAT(fetches()[1].header("If-None-Match"), ::testing::Optional(::testing::StartsWith("etag-")));
  EXPECT_EQ(remote()->getString("ZorvanAbTitle"), "remote");
  EXPECT_EQ(remote()->valuesGeneration(), generation);

  emulator_->remoteConfig().setValue("ZorvanAbTitle", "changed");
  advance(platform::seconds(ZorvanConfigFirebase::kMinimumFetchIntervalSeconds));
  EXPECT_EQ(fetchOnce(), 1);
  EXPECT_EQ(remote()->getString("ZorvanAbTitle"), "changed");
  EXPECT_GT(remote()->valuesGeneration(), generation);
}

TEST_F(RemoteConfigTest, AFailedFetchKeepsTheLastValuesAndARestartReadsThem) {
  launchGame();
  ASSERT_TRUE(initializeAndWait());
  ASSERT_EQ(ZorvanSDK::ABTestGetString("ZorvanAbTitle", "default"), "remote");

  emulator_->remoteConfig().setValue("ZorvanAbTitle", "unseen");
  // No limit on times is set, so the fault also meets the fetch of the relaunched game, until
  // clearFaults.
  emulator_->setFault(kFetchPath, emulator::Fault::answer(503, R"({"error":{"code":503,"message":"busy"}})"));
  // Long enough for the client to send a request again; otherwise the fault would never be met and
  // no error logged.
  advance(platform::seconds(60));
  EXPECT_EQ(fetchOnce(), 1);
  EXPECT_TRUE(eventually([&] { return logCount("Error remote config") == 1; }));
  EXPECT_EQ(ZorvanSDK::ABTestGetString("ZorvanAbTitle", "default"), "remote");

  // A new process whose fetch fails too starts from the values activated before.
  relaunchGame();
  // A fresh delegate and an empty timeline, so nothing recorded in the first launch counts for the
  // second.
  game_ = std::make_shared<RecordingDelegate>(timeline_);
  timeline_->clear();
  ASSERT_TRUE(initializeAndWait());
  EXPECT_EQ(ZorvanSDK::ABTestGetString("ZorvanAbTitle", "default"), "remote");
  EXPECT_EQ(ZorvanSDK::ABTestGetInteger("ZorvanAbLevel", 0), 7);

  emulator_->clearFaults();
  advance(platform::seconds(60));
  EXPECT_EQ(fetchOnce(), 1);
  EXPECT_EQ(ZorvanSDK::ABTestGetString("ZorvanAbTitle", "default"), "unseen");
}

}  // namespace
}  // namespace zorvan::testing
