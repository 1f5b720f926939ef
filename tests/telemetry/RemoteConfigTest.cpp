#include <gmock/gmock.h>

#include <zorvan/ZorvanSDK.h>

#include "core/config/ZorvanConfigFirebaseProtocol.h"
#include "telemetry/EngagementFixture.h"
#include "telemetry/firebase/ZorvanConfigFirebase.h"

namespace zorvan::testing {
namespace {

constexpr const char* kFetchPath = "/remoteconfig/v1/projects/123456789012/namespaces/firebase:fetch";

class RemoteConfigTest : public EngagementFixture {
 protected:
  void SetUp() override {
    EngagementFixture::SetUp();
    setParameters(Value{{"ZorvanAbTitle", "params"}, {"ZorvanAbLevel", 3}, {"ZorvanAbOn", false},
                        {"ZorvanAbOnlyParams", "kept"}});
    emulator_->remoteConfig().setValues({{"ZorvanAbTitle", "remote"}, {"ZorvanAbLevel", "7"}, {"ZorvanAbOn", "true"}});
  }

  std::shared_ptr<ZorvanConfigFirebase> remote() {
    return std::dynamic_pointer_cast<ZorvanConfigFirebase>(container_->resolve<ZorvanConfigFirebaseProtocol>());
  }

  // One fetch through the adapter; answers how many times its completion ran.
  int fetchOnce() {
    auto calls = std::make_shared<std::atomic<int>>(0);
    remote()->fetchRemoteConfig([calls](const std::optional<Error>& error) {
      EXPECT_FALSE(error);
      ++*calls;
    });
    eventually([&] { return *calls > 0; });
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

TEST_F(RemoteConfigTest, AnEmptyRemoteTextCountsAsAbsent) {
  emulator_->remoteConfig().setValues({{"ZorvanAbTitle", ""}});
  launchGame();
  ASSERT_TRUE(initializeAndWait());
  EXPECT_EQ(ZorvanSDK::ABTestGetString("ZorvanAbTitle", "default"), "params");
}

TEST_F(RemoteConfigTest, TheAdapterAnswersNothingBeforeItsFirstFetchAndTextForEveryKeyAfterwards) {
  launchGame();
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
  EXPECT_EQ(remote()->getString("ZorvanAbTitle"), "");
}

TEST_F(RemoteConfigTest, FetchesWithinTheMinimumIntervalAreAnsweredWithoutARequest) {
  launchGame();
  ASSERT_EQ(fetchOnce(), 1);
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
  emulator_->setFault(kFetchPath, emulator::Fault::answer(503, R"({"error":{"code":503,"message":"busy"}})"));
  advance(platform::seconds(60));
  EXPECT_EQ(fetchOnce(), 1);
  EXPECT_TRUE(eventually([&] { return logCount("Error remote config") == 1; }));
  EXPECT_EQ(ZorvanSDK::ABTestGetString("ZorvanAbTitle", "default"), "remote");

  // A new process whose fetch fails too starts from the values activated before.
  relaunchGame();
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
