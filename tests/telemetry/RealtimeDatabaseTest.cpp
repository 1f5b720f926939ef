#include <gmock/gmock.h>

#include "telemetry/EngagementFixture.h"
#include "telemetry/firebase/ZorvanDBFirebase.h"

namespace zorvan::testing {
namespace {

class RealtimeDatabaseTest : public EngagementFixture {
 protected:
  std::shared_ptr<ZorvanDBFirebaseProtocol> db() { return container_->resolve<ZorvanDBFirebaseProtocol>(); }
  bool writtenTimes(int n) { return eventually([&] { return emulator_->database().writeCount() == n; }); }
  // The client has heard the write's answer (the emulator counts the write a moment before).
  bool remembered(const std::string& path, const std::string& text) {
    return eventually([&] { return container_->resolve<ZorvanCache>()->holds(path, text); });
  }
};

TEST_F(RealtimeDatabaseTest, WritesSkipOnlyWhatWasWrittenAtTheSameFullPath) {
  launchGame();
  db()->writeString("token-1", "users_tokens", "42");
  ASSERT_TRUE(remembered("users_tokens/42", "token-1"));
  EXPECT_EQ(emulator_->database().value("users_tokens/42"), "token-1");
  db()->writeString("token-1", "users_tokens", "42");
  // Paths that once shared a cache key are distinct now.
  db()->writeString("token-1", "users_token", "s42");
  ASSERT_TRUE(writtenTimes(2));
  EXPECT_EQ(emulator_->database().value("users_token/s42"), "token-1");

  db()->writeValue(7, "root", "a", "f");
  ASSERT_TRUE(remembered("root/a/f", "7"));
  db()->removeValue("root", "a", "f");
  ASSERT_TRUE(writtenTimes(4));
  db()->writeValue(7, "root", "a", "f");
  ASSERT_TRUE(writtenTimes(5));
  EXPECT_EQ(emulator_->database().value("root/a/f"), 7);
}

TEST_F(RealtimeDatabaseTest, AFailedWriteIsSentAgainAndAnExpiredTokenIsRefreshed) {
  launchGame();
  auto fault = emulator::Fault::answer(500, R"({"error":"busy"})");
  fault.times = 1;
  emulator_->setFault("/rtdb/users_tokens/42.json", fault);
  db()->writeString("token-1", "users_tokens", "42");
  ASSERT_TRUE(eventually([&] { return logCount("ZorvanDBFirebase write error") == 1; }));
  emulator_->identityToolkit().expireIdTokens();
  db()->writeString("token-1", "users_tokens", "42");
  ASSERT_TRUE(writtenTimes(1));
  EXPECT_EQ(emulator_->database().value("users_tokens/42"), "token-1");
  EXPECT_EQ(emulator_->identityToolkit().signUpCount(), 1);
  EXPECT_EQ(emulator_->identityToolkit().refreshCount(), 1);
}

}  // namespace
}  // namespace zorvan::testing
