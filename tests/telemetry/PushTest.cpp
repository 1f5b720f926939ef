#include <gtest/gtest.h>

#include <zorvan/ZorvanCache.h>
#include <zorvan/ZorvanMessage.h>
#include <zorvan/ZorvanSDK.h>

#include "core/storage/ZorvanStorageDataProtocol.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/firebase/FirebaseApp.h"
#include "platform/http/HttpClient.h"
#include "platform/push/RemoteNotificationHandler.h"
#include "platform/push/UserNotificationCenter.h"
#include "support/GoogleServiceInfo.h"
#include "telemetry/EngagementFixture.h"
#include "telemetry/firebase/ZorvanDBFirebaseProtocol.h"
#include "telemetry/push/ZorvanPushNotification.h"

namespace zorvan::testing {
namespace {

using Kind = emulator::PushSenderService::Kind;
using emulator::Json;

// A game with push switched on whose application forwards its remote-notification hook to the
// library, and whose notification permission is answered by the emulator.
class PushTest : public EngagementFixture {
 protected:
  void TearDown() override {
    platform::setRemoteNotificationHandler(nullptr);
    EngagementFixture::TearDown();
    platform::setUserNotificationCenter(nullptr);
  }
  static Value pushInfo(bool on = true) {
    auto info = gameInfo();
    info["ZorvanPushNotificationEnabled"] = on;
    return info;
  }
  // The game's own part of a launch: its hook forwards payloads, the centre asks the emulator.
  void prepareGame() {
    platform::setUserNotificationCenter(std::make_shared<platform::UserNotificationCenter>(
        platform::standardUserDefaults(), platform::UserNotificationCenter::Prompt{false, emulator_->baseUrl() + "/push/permission"}));
    platform::setRemoteNotificationHandler([](const Value& payload, auto completion) {
      ZorvanSDK::didReceiveRemoteNotification(payload, std::move(completion));
    });
  }
  // Launches and initialises the game; answers its registration token once its stream is open.
  std::string startGame(const Value& info = pushInfo()) {
    launchPushGame(info);
    EXPECT_TRUE(initializeAndWait());
    return connectedToken();
  }
  // As launchGame, with the game's own part set up once its application is installed.
  void launchPushGame(const Value& info, std::optional<std::int64_t> storedAccount = std::nullopt) {
    startFacade(info);
    prepareGame();
    if (storedAccount) storeAccount(*storedAccount);
    writeGoogleServiceInfo(app_->applicationDirectory(), emulator_->firebaseProject().googleServiceInfo());
    launch();
  }
  std::string connectedToken() {
    std::string token;
    EXPECT_TRUE(eventually([&] {
      auto tokens = emulator_->push().tokens();
      if (tokens.empty()) return false;
      token = tokens.front();
      return emulator_->push().connected(token) && push()->firebaseToken() == token;
    }));
    return token;
  }
  std::shared_ptr<ZorvanPushNotification> push() { return container_->resolve<ZorvanPushNotification>(); }
  void storeAccount(std::int64_t userGameId) {
    ZorvanAccountData account;
    account.setUserGameId(userGameId);
    container_->resolve<ZorvanStorageDataProtocol>()->saveAccountDataToDefaults(account);
  }
  bool heard(std::size_t count) { return eventually([&] { return game_->pushMessages.size() >= count; }); }
};

TEST_F(PushTest, MessagesSentWhileTheGameRunsReachItThroughTheHookAndTheNotificationCentre) {
  const std::string token = startGame();
  EXPECT_EQ(emulator_->push().permissionPrompts(), 1);

  // A data message goes through the application's hook: its text is the whole payload as printed.
  ASSERT_TRUE(emulator_->push().send(token, Json{{"gcm.message_id", "123"}, {"level", 5}, {"reward", "gems x 10"}}));
  ASSERT_TRUE(heard(1));
  EXPECT_EQ(game_->pushMessages[0]->messageId(), "123");
  EXPECT_EQ(game_->pushMessages[0]->message(), "{\n    \"gcm.message_id\" = 123;\n    level = 5;\n    reward = \"gems x 10\";\n}");

  // A notification shown while the game is in front: its body is the text.
  auto id = emulator_->push().send(token, Json{{"aps", {{"alert", {{"title", "Energy"}, {"body", "Your energy is full"}}}}}},
                                   Kind::notification);
  ASSERT_TRUE(id);
  ASSERT_TRUE(heard(2));
  EXPECT_EQ(game_->pushMessages[1]->messageId(), *id);
  EXPECT_EQ(game_->pushMessages[1]->message(), "Your energy is full");
  EXPECT_TRUE(timeline_->contains("game.zorvanOnPushMessageReceived " + *id));
}

TEST_F(PushTest, WithPushOffNothingIsAskedNorRegisteredAndTheHookAnswersNoData) {
  launchPushGame(pushInfo(false));
  ASSERT_TRUE(initializeAndWait());
  std::vector<platform::BackgroundFetchResult> answers;
  ZorvanSDK::didReceiveRemoteNotification(Value{{"gcm.message_id", "1"}},
                                          [&](platform::BackgroundFetchResult result) { answers.push_back(result); });
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], platform::BackgroundFetchResult::noData);
  drainMain();
  EXPECT_TRUE(game_->pushMessages.empty());
  EXPECT_EQ(emulator_->push().registrationCount(), 0);
  EXPECT_EQ(emulator_->push().permissionPrompts(), 0);
}

TEST_F(PushTest, AFailedPermissionPromptIsLoggedAndRegistrationGoesOn) {
  emulator_->push().setPermissionError("notifications are not allowed");
  const std::string token = startGame();
  EXPECT_FALSE(token.empty());
  EXPECT_EQ(emulator_->push().permissionPrompts(), 1);
  EXPECT_TRUE(eventually([&] { return logCount("push notification firebase error") == 1; }));
}

TEST_F(PushTest, TheTokenIsWrittenOnceUnderTheStoredAccount) {
  launchPushGame(pushInfo(), 42);
  ASSERT_TRUE(initializeAndWait());
  const std::string token = connectedToken();
  ASSERT_TRUE(eventually([&] { return emulator_->database().value("users_tokens/42") == token; }));
  // The service holds the token before its answer reaches the client, which only then skips the value.
  ASSERT_TRUE(eventually([&] { return container_->resolve<ZorvanCache>()->holds("users_tokens/42", token); }));
  // The same account signing in again writes nothing new.
  ZorvanAccountData account;
  account.setUserGameId(42);
  facade_->onAccountDataComplete(account, std::nullopt);
  push()->bindToDbWriting();
  // A write after them shows that they sent nothing.
  container_->resolve<ZorvanDBFirebaseProtocol>()->writeString("done", "probe", "1");
  ASSERT_TRUE(eventually([&] { return emulator_->database().value("probe/1") == "done"; }));
  EXPECT_EQ(emulator_->database().writeCount(), 2);
}

TEST_F(PushTest, ATokenThatCameBeforeAnyAccountIsWrittenAtTheSignIn) {
  const std::string token = startGame();
  drainMain();
  EXPECT_EQ(emulator_->database().writeCount(), 0);
  ZorvanAccountData account;
  account.setUserGameId(7);
  account.setIsGuest(true);
  facade_->onAccountDataComplete(account, std::nullopt);
  ASSERT_TRUE(eventually([&] { return emulator_->database().value("users_tokens/7") == token; }));
  EXPECT_EQ(emulator_->database().writeCount(), 1);
}

TEST_F(PushTest, MessagesSentWhileTheGameWasNotRunningArriveAtItsNextLaunch) {
  const std::string token = startGame();
  // The game's process ends: its channel to the sender closes.
  platform::shutdownHttpClient();
  platform::setHttpClient(nullptr);
  platform::resetFirebaseApp();
  restartFacade();
  ASSERT_TRUE(eventually([&] { return !emulator_->push().connected(token); }));
  auto notification =
      emulator_->push().send(token, Json{{"aps", {{"alert", "Come back for your reward"}}}}, Kind::notification);
  auto data = emulator_->push().send(token, Json{{"gcm.message_id", "77"}, {"event", "sale"}});
  ASSERT_TRUE(notification && data);

  prepareGame();
  launch();
  ZorvanSDK::initialize(game_);
  ASSERT_TRUE(heard(2));
  // The same installation keeps its token.
  EXPECT_EQ(emulator_->push().tokens(), std::vector<std::string>{token});
  EXPECT_EQ(game_->pushMessages[0]->messageId(), *notification);
  EXPECT_EQ(game_->pushMessages[0]->message(), "Come back for your reward");
  EXPECT_EQ(game_->pushMessages[1]->messageId(), "77");
}

}  // namespace
}  // namespace zorvan::testing
