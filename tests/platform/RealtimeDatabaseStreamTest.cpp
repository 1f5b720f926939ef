// The realtime database's observed values over the emulator's event stream, as the service sends
// it and as a broken or hostile server might.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <regex>

#include "platform/defaults/MemoryUserDefaults.h"
#include "platform/firebase/FirebaseAuthClient.h"
#include "platform/firebase/RealtimeDatabaseClient.h"
#include "platform/secure/FakeSecureStore.h"
#include "platform/url/PercentEncoding.h"
#include "support/EmulatorFixture.h"
#include "support/FirebaseAuthOptions.h"

namespace zorvan::platform {

namespace {

using emulator::Json;

// What an observation reported, in order.
struct Reports {
  // Guards both lists. The callback fills them while the test thread is blocked in a wait, so the
  // two sides are on different threads.
  std::mutex mutex;
  std::condition_variable changed;
  // A location that holds nothing is reported as a null Value, which compares unequal to an empty
  // optional.
  std::vector<std::optional<Value>> values;
  std::vector<Error> errors;
};

// Joins an auth client and a database client to the emulator. A test calls open() first, since
// observe() uses database_ without a check, then waits on the returned Reports for what the stream
// brings.
class RealtimeDatabaseStreamTest : public testing::EmulatorFixture {
 protected:
  void SetUp() override {
    EmulatorFixture::SetUp();
    auth_ = std::make_shared<FirebaseAuthClient>(
        testing::firebaseAuthOptions(emulator_, std::make_shared<FakeSecureStore>(), std::make_shared<MemoryUserDefaults>()), client_);
  }
  // The database client goes before the base fixture is torn down, so its observations have ended
  // by then.
  void TearDown() override {
    database_.reset();
    EmulatorFixture::TearDown();
  }
  // Assigning builds the new client before the old one is destroyed, so a test that opens twice
  // resets database_ in between to keep their streams apart.
  void open(RealtimeDatabaseClient::StreamOptions options = fastOptions()) {
    database_ = std::make_unique<RealtimeDatabaseClient>(emulator_.baseUrl() + "/rtdb", client_, options);
  }
  static RealtimeDatabaseClient::StreamOptions fastOptions() {
    RealtimeDatabaseClient::StreamOptions options;
    // The first wait is 20 ms, short enough for several reconnects to fit in one test.
    options.backoff = {std::chrono::milliseconds(20), std::chrono::milliseconds(2000), std::chrono::seconds(60)};
    return options;
  }
  std::shared_ptr<Reports> observe(const std::vector<std::string>& path) {
    auto reports = std::make_shared<Reports>();
    // The callbacks hold shared pointers and not the fixture or a local, so a late call still
    // finds the auth client and the reports alive.
    auto auth = auth_;
    database_->observe(
        path,
        [auth](bool force, auto give) {
          // The force flag is handed on to the auth client, which lets the database client ask for
          // a new token. Without a user the token is empty and the error goes along.
          auth->currentUser(force, [give](const std::optional<FirebaseUser>& user, const std::optional<Error>& error) {
            give(user ? std::optional(user->idToken) : std::nullopt, error);
          });
        },
        [reports](const std::optional<Value>& value, const std::optional<Error>& error) {
          std::lock_guard lock(reports->mutex);
          if (error) {
            reports->errors.push_back(*error);
          } else {
            reports->values.push_back(value);
          }
          reports->changed.notify_all();
        });
    return reports;
  }
  // The values reported once there are n of them (waiting at most 10 s).
  std::vector<std::optional<Value>> values(Reports& reports, std::size_t n) {
    std::unique_lock lock(reports.mutex);
    reports.changed.wait_for(lock, std::chrono::seconds(10), [&] { return reports.values.size() >= n; });
    return reports.values;
  }
  bool eventually(const std::function<bool()>& done) { return runUntil(done); }
  // The waits the observation logged before opening its stream again, in order.
  std::vector<int> reconnectWaits() const {
    // Depends on the wording of the log line; if that changes, the list stays empty and the
    // backoff test times out.
    std::vector<int> waits;
    static const std::regex wait("opening it again in ([0-9]+) ms");
    for (const auto& line : log_->lines()) {
      std::smatch match;
      if (std::regex_search(line, match, wait)) waits.push_back(std::stoi(match[1]));
    }
    return waits;
  }

  std::shared_ptr<FirebaseAuthClient> auth_;
  std::unique_ptr<RealtimeDatabaseClient> database_;
};

TEST_F(RealtimeDatabaseStreamTest, SubPathPutsPatchesAndChangesAboveAreAppliedWhateverTheLineEnding) {
  auto& service = emulator_.database();
  // These are the three line endings that the event stream format allows.
  for (const std::string ending : {"\n", "\r", "\r\n"}) {
    SCOPED_TRACE(ending == "\n" ? "LF" : ending == "\r" ? "CR" : "CRLF");
    service.setLineEnding(ending);
    service.setValue("rooms", nullptr);
    open();
    auto reports = observe({"rooms", "r1"});
    // The first value must be in before the writes begin. Otherwise early writes could be folded
    // into the stream's opening value and their separate reports would be missing.
    ASSERT_EQ(values(*reports, 1).size(), 1u);
    service.setValue("rooms/r1/players/p1", true);
    service.update("rooms/r1", Json{{"name", "one"}, {"players/p2", 2}});
    service.update("rooms/r1/players", Json{{"p1", nullptr}});
    service.setValue("rooms/r2", 5);  // elsewhere: nothing
    // Written above the observed location, with a key that reaches down into it, so the change has
    // to be mapped to "name" inside r1.
    service.update("rooms", Json{{"r1/name", "two"}});
    service.setValue("rooms/r1/players/p2", nullptr);
    service.setValue("rooms", Json{{"r1", {{"name", "three"}}}});
    service.setValue("rooms/r1", nullptr);
    // The opening null and one value for each of the seven writes that touch r1. The write to r2
    // adds none; a report for it would repeat the fourth value and shift the rest. Removing p2
    // takes the emptied "players" with it.
    const std::vector<std::optional<Value>> expected{
        Value(),
        Value{{"players", {{"p1", true}}}},
        Value{{"name", "one"}, {"players", {{"p1", true}, {"p2", 2}}}},
        Value{{"name", "one"}, {"players", {{"p2", 2}}}},
        Value{{"name", "two"}, {"players", {{"p2", 2}}}},
        Value{{"name", "two"}},
        Value{{"name", "three"}},
        Value(),
    };
    EXPECT_EQ(values(*reports, expected.size()), expected);
    database_.reset();
  }
}

TEST_F(RealtimeDatabaseStreamTest, ACancelEndsTheObservationWithPermissionDenied) {
  open();
  auto reports = observe({"scores", "p1"});
  ASSERT_EQ(values(*reports, 1).size(), 1u);
  // The denial is set on the parent, and the observation of the child has to end as well.
  emulator_.database().denyReads("scores");
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(reports->mutex);
    return !reports->errors.empty();
  }));
  ASSERT_TRUE(eventually([&] { return emulator_.database().openStreams() == 0; }));
  std::lock_guard lock(reports->mutex);
  ASSERT_EQ(reports->errors.size(), 1u);
  EXPECT_EQ(reports->errors[0].domain(), RealtimeDatabaseClient::kErrorDomain);
  EXPECT_EQ(reports->errors[0].code(), RealtimeDatabaseClient::kPermissionDenied);
  // Still one stream: a denial is final and is not answered with a reconnect.
  EXPECT_EQ(emulator_.database().streamsOpened(), 1);
}

TEST_F(RealtimeDatabaseStreamTest, ARevokedTokenIsRefreshedAndTheStreamOpenedAgain) {
  emulator_.identityToolkit().setTokenLifetime(1);
  open();
  auto reports = observe({"scores", "p1"});
  ASSERT_EQ(values(*reports, 1).size(), 1u);
  // The count is a lower bound because a token this short-lived can run out again while the test
  // goes on.
  ASSERT_TRUE(eventually([&] { return emulator_.database().streamsOpened() >= 2; }));
  emulator_.database().setValue("scores/p1", 42);
  // The new stream may open with 42 or receive it as a change; either way it is the last value
  // reported.
  EXPECT_EQ(values(*reports, 2).back(), Value(42));
  EXPECT_GE(emulator_.identityToolkit().refreshCount(), 1);
  // One sign-up means the same user got a new token, not that a second anonymous account was made.
  EXPECT_EQ(emulator_.identityToolkit().signUpCount(), 1);
  std::lock_guard lock(reports->mutex);
  EXPECT_TRUE(reports->errors.empty());
}

TEST_F(RealtimeDatabaseStreamTest, AnEventWithAPathOfTenThousandKeysIsRefusedAndTheStreamStartsAfresh) {
  open();
  emulator_.database().setValue("scores/p1", 1);
  auto reports = observe({"scores", "p1"});
  ASSERT_EQ(values(*reports, 1).back(), Value(1));
  std::string path;
  for (int i = 0; i < 10'000; ++i) path += "/k";
  // Sent straight to the open streams without touching the stored value, so the database still
  // holds 1 when the next stream opens.
  emulator_.database().sendToStreams("event: put\ndata: " + Json{{"path", path}, {"data", 1}}.dump() + "\n\n");
  ASSERT_TRUE(eventually([&] { return emulator_.database().streamsOpened() >= 2; }));
  EXPECT_TRUE(log_->contains("an event was refused: the event's path has more than 32 keys"));
  emulator_.database().setValue("scores/p1", 2);
  // The first value of the new stream is the one already reported: not reported again.
  EXPECT_EQ(values(*reports, 2), (std::vector<std::optional<Value>>{Value(1), Value(2)}));
}

TEST_F(RealtimeDatabaseStreamTest, AStreamThatKeepsSendingAnOversizedLineIsAskedAgainLessAndLessOften) {
  auto options = fastOptions();
  options.maxEventBytes = 64 * 1024;  // 8 MiB in the game: the same refusal, sooner
  // The limit is handed over when the client is made, so it has to be set before this call.
  open(options);
  // Every stream's first event is good; an endless line follows, past what an event may hold.
  emulator_.database().sendToNewStreams("data: " + std::string(options.maxEventBytes + 16, 'x'));
  auto reports = observe({"scores", "p1"});
  // Four waits show the doubling from 20 to 160 ms. Each stream delivers a good event before the
  // endless line, so one good event must not set the wait back to 20.
  ASSERT_TRUE(eventually([&] { return reconnectWaits().size() >= 4; }));
  const auto waits = reconnectWaits();
  // Only the first four are compared, as more reconnects may have been logged by now.
  EXPECT_EQ(std::vector<int>(waits.begin(), waits.begin() + 4), (std::vector<int>{20, 40, 80, 160}));
  EXPECT_TRUE(log_->contains("(an event is larger than allowed)"));
  // Each new stream opens with the same null, which is reported just once.
  EXPECT_EQ(values(*reports, 1).size(), 1u);
}

TEST_F(RealtimeDatabaseStreamTest, ASilentStreamIsTakenForDeadAndOpenedAgain) {
  auto options = fastOptions();
  options.readTimeout = std::chrono::milliseconds(200);
  // An hour between keep-alives leaves the stream silent after its opening event, so the 200 ms
  // read timeout runs out.
  emulator_.database().setKeepAliveInterval(std::chrono::hours(1));
  open(options);
  auto reports = observe({"scores", "p1"});
  ASSERT_TRUE(eventually([&] { return emulator_.database().streamsOpened() >= 2; }));
  EXPECT_TRUE(log_->contains("(nothing arrived for 200 ms)"));
  // With keep-alives the same stream stays.
  emulator_.database().setKeepAliveInterval(std::chrono::milliseconds(20));
  options.readTimeout = std::chrono::seconds(2);
  // The old client would go on reopening its stream every 200 ms or so. It has to be gone before
  // the count is taken, or the comparison at the end would not hold.
  database_.reset();
  const int opened = emulator_.database().streamsOpened();
  open(options);
  reports = observe({"scores", "p1"});
  ASSERT_EQ(values(*reports, 1).size(), 1u);
  emulator_.database().setValue("scores/p1", 1);
  ASSERT_EQ(values(*reports, 2).back(), Value(1));
  EXPECT_EQ(emulator_.database().streamsOpened(), opened + 1);
}

TEST_F(RealtimeDatabaseStreamTest, ACancelIsHeardBetweenTwoEventsOfOnePieceOfTheAnswer) {
  const std::string token = [&] {
    auto user = std::make_shared<std::optional<FirebaseUser>>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The user is stored before the flag is set, so whoever sees the flag also sees the user. Both
    // are shared, as the callback may outlast a wait that gave up.
    auth_->signInAnonymously([user, done](const std::optional<FirebaseUser>& u, const std::optional<Error>&) {
      *user = u;
      done->store(true);
    });
    EXPECT_TRUE(eventually([&] { return done->load(); }));
    return user->value_or(FirebaseUser{}).idToken;
  }();
  EventStreamConnection connection(
      {emulator_.baseUrl() + "/rtdb/burst.json?auth=" + percentEncode(token), {}, std::chrono::seconds(10), 8u << 20});
  std::string burst;
  // One large send puts many events into the same piece of the answer, so plenty are still waiting
  // to be handed out when the cancel comes.
  for (int i = 0; i < 20'000; ++i) burst += "event: put\ndata: {\"path\":\"/n" + std::to_string(i) + "\",\"data\":1}\n\n";
  std::mutex mutex;
  std::condition_variable changed;
  int seen = 0;
  bool cancelled = false;
  std::thread reader([&] {
    auto end = connection.run([&](const ServerSentEvent&) {
      std::unique_lock lock(mutex);
      ++seen;
      changed.notify_all();
      // The second event of the burst waits until the cancel has come from another thread.
      if (seen == 2) changed.wait_for(lock, std::chrono::seconds(10), [&] { return cancelled; });
    });
    EXPECT_TRUE(end.cancelled);
  });
  {
    std::unique_lock lock(mutex);
    // The burst reaches only streams that are already open, and the first event proves that this
    // one is.
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return seen >= 1; }));
  }
  emulator_.database().sendToStreams(burst);
  {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(10), [&] { return seen >= 2; });
  }
  // The cancel comes before the flag is set, while the reader is still held inside its handler.
  // The other way round, the reader could go on to a third event before the cancel arrived.
  connection.cancel();
  {
    std::lock_guard lock(mutex);
    cancelled = true;
  }
  changed.notify_all();
  reader.join();
  // Read without the lock, which is fine only after the join.
  EXPECT_EQ(seen, 2);
}

}  // namespace
}  // namespace zorvan::platform
