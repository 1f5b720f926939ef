#include <gmock/gmock.h>

#include <signal.h>

#include <fstream>
#include <mutex>
#include <thread>

#include "platform/firebase/FirebaseApp.h"
#include "platform/firebase/FirebaseAuthClient.h"
#include "platform/firebase/RealtimeDatabaseClient.h"
#include "support/ChildProcess.h"
#include "support/GoogleServiceInfo.h"
#include "support/TempDirectory.h"
#include "telemetry/EngagementFixture.h"
#include "telemetry/firebase/ZorvanDBFirebase.h"

namespace zorvan::testing {
namespace {

// The worst order for a test that waits for a log line and then moves the clock: the thread that
// wrote the line reads the time once more, then stalls until the test has moved the clock (or a
// second has passed) before it goes on to arm its timer.
class StallAfterLine {
 public:
  StallAfterLine(std::string text, std::shared_ptr<platform::ManualClock> manual)
      : state_(std::make_shared<State>(std::move(text), std::move(manual))) {
    platform::setLogSink(std::make_shared<Sink>(state_, platform::logSink()));
    platform::setClock(std::make_shared<StallingClock>(state_));
  }

 private:
  struct State {
    State(std::string text, std::shared_ptr<platform::ManualClock> manual) : text(std::move(text)), manual(std::move(manual)) {}
    const std::string text;
    const std::shared_ptr<platform::ManualClock> manual;
    std::mutex mutex;
    std::optional<std::thread::id> writer;
  };
  class Sink final : public platform::LogSink {
   public:
    Sink(std::shared_ptr<State> state, std::shared_ptr<platform::LogSink> next) : state_(std::move(state)), next_(std::move(next)) {}
    void write(platform::LogLevel level, std::string_view line) override {
      if (line.find(state_->text) != std::string_view::npos) {
        std::lock_guard lock(state_->mutex);
        state_->writer = std::this_thread::get_id();
      }
      next_->write(level, line);
    }
    bool flush(std::chrono::milliseconds timeout) override { return next_->flush(timeout); }

   private:
    std::shared_ptr<State> state_;
    std::shared_ptr<platform::LogSink> next_;
  };
  class StallingClock final : public platform::Clock {
   public:
    explicit StallingClock(std::shared_ptr<State> state) : state_(std::move(state)) {}
    platform::TimePoint now() const override {
      const auto read = state_->manual->now();
      {
        std::lock_guard lock(state_->mutex);
        if (state_->writer != std::this_thread::get_id()) return read;
        state_->writer.reset();
      }
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      while (state_->manual->now() == read && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      return read;
    }
    double secondsSince1970() const override { return state_->manual->secondsSince1970(); }

   private:
    std::shared_ptr<State> state_;
  };
  std::shared_ptr<State> state_;
};

class RealtimeDatabaseTest : public EngagementFixture {
 protected:
  std::shared_ptr<ZorvanDBFirebaseProtocol> db() { return container_->resolve<ZorvanDBFirebaseProtocol>(); }
  bool writtenTimes(int n) { return eventually([&] { return emulator_->database().writeCount() == n; }); }
  // The client has heard the write's answer (the emulator counts the write a moment before).
  bool remembered(const std::string& path, const std::string& text) {
    return eventually([&] { return container_->resolve<ZorvanCache>()->holds(path, text); });
  }
  // The bodies of the PUTs sent to the path so far, in order.
  std::vector<std::string> puts(const std::string& path) const {
    std::vector<std::string> bodies;
    for (const auto& request : emulator_->requests()) {
      if (request.method == "PUT" && request.path == "/rtdb/" + path + ".json") bodies.push_back(request.body);
    }
    return bodies;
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

TEST_F(RealtimeDatabaseTest, AnEqualValueInFlightIsNotSentAgainAndDifferentOnesGoInOrder) {
  launchGame();
  // The first write is still unanswered when the others are asked for.
  auto slow = emulator::Fault::delayed(std::chrono::milliseconds(300));
  slow.times = 1;
  emulator_->setFault("/rtdb/users_tokens/42.json", slow);
  for (const char* value : {"a", "a", "b", "a"}) db()->writeString(value, "users_tokens", "42");
  ASSERT_TRUE(eventually([&] { return puts("users_tokens/42").size() == 3 && emulator_->database().writeCount() == 3; }));
  ASSERT_TRUE(remembered("users_tokens/42", "a"));
  EXPECT_EQ(puts("users_tokens/42"), (std::vector<std::string>{R"("a")", R"("b")", R"("a")"}));
  EXPECT_EQ(emulator_->database().value("users_tokens/42"), "a");

  // When the write in flight fails, the equal one after it is sent: it is a write of its own.
  auto failing = emulator::Fault::answer(500, R"({"error":"busy"})");
  failing.times = 1;
  failing.delay = std::chrono::milliseconds(300);
  emulator_->setFault("/rtdb/users_tokens/7.json", failing);
  db()->writeString("c", "users_tokens", "7");
  db()->writeString("c", "users_tokens", "7");
  ASSERT_TRUE(remembered("users_tokens/7", "c"));
  EXPECT_EQ(puts("users_tokens/7").size(), 2u);
  EXPECT_EQ(emulator_->database().value("users_tokens/7"), "c");
  EXPECT_EQ(logCount("ZorvanDBFirebase write error"), 1);
}

TEST_F(RealtimeDatabaseTest, ReadValueFollowsTheLocationOverTheEventStreamUntilReadingIsDenied) {
  launchGame();
  struct Reports {
    std::mutex mutex;
    std::vector<std::optional<Value>> values;
    std::vector<Error> errors;
  };
  auto reports = std::make_shared<Reports>();
  db()->readValue("scores", std::string("p1"), [reports](const std::optional<Value>& value, const std::optional<Error>& error) {
    std::lock_guard lock(reports->mutex);
    if (error) {
      reports->errors.push_back(*error);
    } else {
      reports->values.push_back(value);
    }
  });
  auto reported = [&](std::size_t n) {
    return eventually([&] {
      std::lock_guard lock(reports->mutex);
      return reports->values.size() >= n;
    });
  };
  ASSERT_TRUE(reported(1));
  emulator_->database().setValue("scores/p1/level", 3);
  ASSERT_TRUE(reported(2));
  emulator_->database().update("scores/p1", Value{{"coins", 5}});
  ASSERT_TRUE(reported(3));
  // The game's own write is heard too.
  db()->writeValue(9, "scores", "p1", "level");
  ASSERT_TRUE(reported(4));
  emulator_->database().denyReads("scores");
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(reports->mutex);
    return !reports->errors.empty();
  }));
  std::lock_guard lock(reports->mutex);
  EXPECT_EQ(reports->values, (std::vector<std::optional<Value>>{Value(), Value{{"level", 3}}, Value{{"level", 3}, {"coins", 5}},
                                                                 Value{{"level", 9}, {"coins", 5}}}));
  ASSERT_EQ(reports->errors.size(), 1u);
  EXPECT_EQ(reports->errors[0].code(), platform::RealtimeDatabaseClient::kPermissionDenied);
}

TEST_F(RealtimeDatabaseTest, ReadValueWithoutAFieldOrFirebaseAnswersOnceWithNothing) {
  for (bool withFirebase : {true, false}) {
    SCOPED_TRACE(withFirebase ? "no field" : "no GoogleService-Info");
    if (withFirebase) {
      launchGame();
    } else {
      platform::resetFirebaseApp();
      startFacade();
      launch();
    }
    int answers = 0;
    db()->readValue("scores", withFirebase ? std::nullopt : std::optional<std::string>("p1"),
                    [&](const std::optional<Value>& value, const std::optional<Error>& error) {
                      ++answers;
                      EXPECT_FALSE(value);
                      EXPECT_FALSE(error);
                    });
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(emulator_->database().streamsOpened(), 0);
  }
}

TEST_F(RealtimeDatabaseTest, TheAnonymousUserSurvivesRestartsAndTransientRefusalsAndIsReplacedOnceItIsGone) {
  // A key restricted to the game: the application's bundle identifier goes with every request.
  emulator_->identityToolkit().restrictKeyToBundle("com.example.demo");
  launchGame();
  db()->writeString("one", "players", "p");
  ASSERT_TRUE(remembered("players/p", "one"));
  const auto uid = emulator_->database().writerOf("players/p");
  ASSERT_TRUE(uid);

  relaunchGame();
  auto unavailable = emulator::Fault::answer(503, R"({"error":{"code":503,"message":"UNAVAILABLE","status":"UNAVAILABLE"}})");
  unavailable.times = 1;
  emulator_->setFault("/securetoken/v1/token", unavailable);
  const std::string retrying = "token refresh failed (HTTP status 503); trying again in 1000 ms";
  StallAfterLine stall(retrying, clock_);
  db()->writeString("two", "players", "p");
  ASSERT_TRUE(eventually([&] { return logCount(retrying) == 1; }));
  ASSERT_TRUE(timerArmedIn(platform::seconds(1)));
  advance(platform::seconds(1));
  ASSERT_TRUE(remembered("players/p", "two"));
  EXPECT_EQ(emulator_->database().writerOf("players/p"), uid);
  EXPECT_EQ(emulator_->identityToolkit().signUpCount(), 1);

  emulator_->identityToolkit().deleteUser(*uid);
  relaunchGame();
  db()->writeString("three", "players", "p");
  ASSERT_TRUE(remembered("players/p", "three"));
  EXPECT_NE(emulator_->database().writerOf("players/p"), uid);
  EXPECT_EQ(emulator_->identityToolkit().signUpCount(), 2);
}

// The game process killed at each step of a write that sends: the next launch keeps the user that
// reached the disk, and a user whose sign-up answer was lost is replaced once.
TEST_F(RealtimeDatabaseTest, AGameKilledAtEachStepOfAWriteKeepsItsUserWhenTheTokenReachedTheDisk) {
  startFacade();  // the application directory only: the children are the game
  testing::writeGoogleServiceInfo(app_->applicationDirectory(), emulator_->firebaseProject().googleServiceInfo());
  testing::TempDirectory scratch;
  const std::string settings = scratch.write("settings.json", emulator_->settingsJson().dump());
  const std::string marker = scratch / "marked";
  auto child = [&](const std::string& value, const std::string& end) {
    std::filesystem::remove(marker);
    return testing::runChild({"database", value, end}, {{"ZORVAN_APP_DIR", app_->applicationDirectory()},
                                                          {"XDG_DATA_HOME", app_->dataHome()},
                                                          {"ZORVAN_SETTINGS", settings},
                                                          {"ZORVAN_KILL_MARKER", marker}});
  };
  // Marks the first request to the path and holds its answer until the child is gone.
  auto killAt = [&](const std::string& path) {
    auto held = emulator::Fault::delayed(std::chrono::seconds(2));
    held.times = 1;
    emulator_->setFault(path, held);
    emulator_->setRequestObserver([marker, path](const emulator::Request& request) {
      if (request.path == path) std::ofstream(marker) << "marked";
    });
  };
  auto& identity = emulator_->identityToolkit();

  killAt("/identitytoolkit/v1/accounts:signUp");  // killed while its sign-up is under way
  auto exit = child("one", "kill-when-marked");
  EXPECT_EQ(exit.signal, SIGKILL) << exit.output;
  killAt("/rtdb/players/child.json");  // signs up again, killed while its write is under way
  exit = child("two", "kill-when-marked");
  EXPECT_EQ(exit.signal, SIGKILL) << exit.output;
  ASSERT_TRUE(runUntil([&] { return identity.signUpCount() == 2; }));
  // The server carries out the held write once its delay is over, child or no child: the next
  // child's write comes after it, as it would once a killed game's request had been answered.
  ASSERT_TRUE(runUntil([&] { return emulator_->database().value("players/child") == "two"; }));
  emulator_->setRequestObserver(nullptr);
  exit = child("three", "kill");  // killed once its write is answered
  EXPECT_EQ(exit.signal, SIGKILL) << exit.output;
  const auto kept = emulator_->database().writerOf("players/child");
  ASSERT_TRUE(kept);
  const int refreshes = identity.refreshCount();
  killAt("/securetoken/v1/token");  // killed while refreshing
  exit = child("four", "kill-when-marked");
  EXPECT_EQ(exit.signal, SIGKILL) << exit.output;
  ASSERT_TRUE(runUntil([&] { return identity.refreshCount() > refreshes; }));
  emulator_->setRequestObserver(nullptr);
  exit = child("five", "exit");
  EXPECT_TRUE(exit.exited && exit.status == 0) << exit.output;

  EXPECT_EQ(identity.signUpCount(), 2);
  EXPECT_EQ(emulator_->database().value("players/child"), "five");
  EXPECT_EQ(emulator_->database().writerOf("players/child"), kept);
}

}  // namespace
}  // namespace zorvan::testing
