/*
 * Runs FirebaseAuthClient against an emulated service and follows one anonymous user through
 * launches, refusals and outages. A launch is a new client over the same secure store and
 * defaults, so what it knows of the user comes from the kept refresh token and uid. Requests are
 * answered on another thread into an Outcome, which the tests wait for before they read it.
 * Waiting between tries goes by the fixture's clock, which a test moves forward itself once the
 * timer is armed.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "platform/defaults/MemoryUserDefaults.h"
#include "platform/firebase/FirebaseAuthClient.h"
#include "platform/secure/FakeSecureStore.h"
#include "support/EmulatorFixture.h"
#include "support/FirebaseAuthOptions.h"

namespace zorvan::platform {
namespace {

using emulator::Fault;
using emulator::FirebaseProject;

// The same path serves to set a fault and to count the requests that arrived.
constexpr const char* kRefresh = "/securetoken/v1/token";
constexpr const char* kSignUp = "/identitytoolkit/v1/accounts:signUp";

// One request's answer, heard on another thread.
struct Outcome {
  // Guards the fields below, which the callback writes while the test is polling.
  std::mutex mutex;
  // Tells an answer apart from none yet, when user and error are both empty too.
  bool done = false;
  std::optional<FirebaseUser> user;
  std::optional<Error> error;
};

class FirebaseAuthClientTest : public testing::EmulatorFixture {
 protected:
  // A launch of the game: a new client over the same stores.
  std::shared_ptr<FirebaseAuthClient> launch() {
    // Takes the stores as they are at the call, so a test that replaces them gets a client over
    // the new ones.
    return std::make_shared<FirebaseAuthClient>(testing::firebaseAuthOptions(emulator_, store_, defaults_), client_);
  }
  // The callback shares ownership of the outcome, so an answer that comes after the test has
  // stopped waiting still writes into a living object.
  std::shared_ptr<Outcome> ask(const std::shared_ptr<FirebaseAuthClient>& auth, bool force = false) {
    auto outcome = std::make_shared<Outcome>();
    auth->currentUser(force, [outcome](const std::optional<FirebaseUser>& user, const std::optional<Error>& error) {
      std::lock_guard lock(outcome->mutex);
      outcome->user = user;
      outcome->error = error;
      outcome->done = true;
    });
    return outcome;
  }
  // Takes the lock anew for each check and lets it go in between so the callback can get in. A
  // caller must not hold the lock itself, as the mutex is not recursive.
  bool answered(const std::shared_ptr<Outcome>& outcome) {
    return runUntil([&] {
      std::lock_guard lock(outcome->mutex);
      return outcome->done;
    });
  }
  // Signs in and answers the user (none on failure).
  std::optional<FirebaseUser> signIn(const std::shared_ptr<FirebaseAuthClient>& auth) {
    auto outcome = ask(auth);
    EXPECT_TRUE(answered(outcome));
    std::lock_guard lock(outcome->mutex);
    EXPECT_FALSE(outcome->error) << (outcome->error ? outcome->error->localizedDescription() : "");
    return outcome->user;
  }
  // Counts what reached the emulator since the last clearRequests, including requests answered by
  // a fault, which signUpCount leaves out.
  int requestsTo(const std::string& path) const {
    int count = 0;
    for (const auto& request : emulator_.requests()) count += request.path == path ? 1 : 0;
    return count;
  }
  // A uid of another type than string counts as absent.
  std::optional<std::string> keptUid() const {
    auto uid = defaults_->object(FirebaseAuthClient::kUidKey);
    return uid && uid->is_string() ? std::optional(uid->get<std::string>()) : std::nullopt;
  }

  std::shared_ptr<FakeSecureStore> store_ = std::make_shared<FakeSecureStore>();
  std::shared_ptr<MemoryUserDefaults> defaults_ = std::make_shared<MemoryUserDefaults>();
};

TEST_F(FirebaseAuthClientTest, TheAnonymousUserIsKeptAcrossLaunchesAndRefreshedNotSignedUpAgain) {
  auto first = signIn(launch());
  ASSERT_TRUE(first);
  EXPECT_EQ(store_->entry(FirebaseAuthClient::kRefreshTokenEntry), first->refreshToken);
  EXPECT_EQ(keptUid(), first->uid);

  // The second client finds the kept token and trades it for a new id token: the uid stays, and
  // the counters show one sign-up and one refresh in all.
  auto second = signIn(launch());
  ASSERT_TRUE(second);
  EXPECT_EQ(second->uid, first->uid);
  EXPECT_NE(second->idToken, first->idToken);
  EXPECT_EQ(emulator_.identityToolkit().signUpCount(), 1);
  EXPECT_EQ(emulator_.identityToolkit().refreshCount(), 1);

  // A launch that ended after the token was kept but before the uid was: the refresh tells it.
  defaults_->remove(FirebaseAuthClient::kUidKey);
  auto third = signIn(launch());
  ASSERT_TRUE(third);
  EXPECT_EQ(third->uid, first->uid);
  EXPECT_EQ(keptUid(), first->uid);
  EXPECT_EQ(emulator_.identityToolkit().signUpCount(), 1);

  // Every request names the application for a key restricted to it.
  for (const auto& request : emulator_.requests()) {
    EXPECT_EQ(request.header("X-Ios-Bundle-Identifier"), "com.example.game") << request.path;
  }
}

TEST_F(FirebaseAuthClientTest, OnlyADefinitiveRefusalOfTheRefreshEndsTheUser) {
  struct Case {
    const char* what;
    // Runs between the first sign-in and the second launch, and brings about the failure that the
    // refresh will meet.
    std::function<void(const FirebaseUser&)> before;
    bool transient;  // tried again after a second, with the same user
    bool replaced;   // a new user signed up
  };
  // Limits a fault to one request, so that the second try reaches the working service.
  auto once = [](Fault fault) {
    fault.times = 1;
    return fault;
  };
  const std::vector<Case> cases{
      {"503", [&](auto&) { emulator_.setFault(kRefresh, once(Fault::answer(503, FirebaseProject::error(503, "The service is currently unavailable.", "UNAVAILABLE").body))); }, true, false},
      {"429", [&](auto&) { emulator_.setFault(kRefresh, once(Fault::answer(429, FirebaseProject::error(429, "TOO_MANY_ATTEMPTS_TRY_LATER", "RESOURCE_EXHAUSTED").body))); }, true, false},
      {"a dropped connection after the service answered", [&](auto&) { emulator_.setFault(kRefresh, once(Fault::afterService(Fault::droppedConnection()))); }, true, false},
      {"USER_NOT_FOUND", [this](const FirebaseUser& u) { emulator_.identityToolkit().deleteUser(u.uid); }, false, true},
      {"USER_DISABLED", [this](const FirebaseUser& u) { emulator_.identityToolkit().disableUser(u.uid); }, false, true},
      {"TOKEN_EXPIRED", [this](const FirebaseUser& u) { emulator_.identityToolkit().revokeRefreshTokens(u.uid); }, false, true},
      {"INVALID_REFRESH_TOKEN (a tampered store)", [this](auto&) { store_->write(FirebaseAuthClient::kRefreshTokenEntry, "rt-tampered"); }, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row needs empty stores, or its first sign-in would refresh the user of the row before.
    // The tampering row reads store_ only when it is called, and so writes to the new store.
    store_ = std::make_shared<FakeSecureStore>();
    defaults_ = std::make_shared<MemoryUserDefaults>();
    emulator_.clearFaults();
    auto original = signIn(launch());
    ASSERT_TRUE(original);
    // The emulator's count runs on over all rows, so the row compares with the number after its
    // own first sign-up.
    const int signUps = emulator_.identityToolkit().signUpCount();
    c.before(*original);
    emulator_.clearRequests();

    auto auth = launch();
    auto outcome = ask(auth);
    if (c.transient) {
      // The timer must be armed before the clock is moved, or the advance would pass with nothing
      // waiting for it.
      ASSERT_TRUE(timerArmedIn(seconds(1)));
      EXPECT_EQ(requestsTo(kRefresh), 1);
      // The kept user survives the failure.
      EXPECT_EQ(store_->entry(FirebaseAuthClient::kRefreshTokenEntry), original->refreshToken);
      advance(seconds(1));
    }
    ASSERT_TRUE(answered(outcome));
    std::lock_guard lock(outcome->mutex);
    ASSERT_TRUE(outcome->user);
    // Both sides are booleans: the uid is the same exactly when the user was not to be replaced.
    EXPECT_EQ(outcome->user->uid == original->uid, !c.replaced);
    EXPECT_EQ(emulator_.identityToolkit().signUpCount(), signUps + (c.replaced ? 1 : 0));
    // A passing failure costs the failed refresh and a second one; a definitive refusal costs one
    // refresh and then a sign-up.
    EXPECT_EQ(requestsTo(kRefresh), c.transient ? 2 : 1);
    EXPECT_EQ(store_->entry(FirebaseAuthClient::kRefreshTokenEntry), outcome->user->refreshToken);
    EXPECT_EQ(keptUid(), outcome->user->uid);
  }
}

TEST_F(FirebaseAuthClientTest, OtherRefusalsAreAnsweredAndKeepTheUser) {
  auto original = signIn(launch());
  ASSERT_TRUE(original);
  // Set after the first sign-in, so that it is the refresh that gets refused.
  emulator_.identityToolkit().restrictKeyToBundle("com.example.other");
  auto auth = launch();
  auto outcome = ask(auth);
  ASSERT_TRUE(answered(outcome));
  std::lock_guard lock(outcome->mutex);
  EXPECT_FALSE(outcome->user);
  ASSERT_TRUE(outcome->error);
  EXPECT_EQ(outcome->error->domain(), FirebaseAuthClient::kErrorDomain);
  // No new user was signed up and the refresh was not repeated; the refusal goes straight to the
  // caller while the kept token stays for a later launch.
  EXPECT_EQ(emulator_.identityToolkit().signUpCount(), 1);
  EXPECT_EQ(requestsTo(kRefresh), 1);
  EXPECT_EQ(store_->entry(FirebaseAuthClient::kRefreshTokenEntry), original->refreshToken);
}

TEST_F(FirebaseAuthClientTest, TransientFailuresAreTriedAgainAfterAGrowingWaitThatOutlastsTheRequest) {
  // Has no limit on its uses, so it lasts until clearFaults.
  emulator_.setFault(kSignUp, Fault::answer(503, FirebaseProject::error(503, "UNAVAILABLE", "UNAVAILABLE").body));
  auto auth = launch();
  auto outcome = ask(auth);
  // Tries at 0 s, 1 s, 3 s, 7 s and 15 s: each wait twice the last.
  for (int attempt = 1, wait = 1000; attempt < 5; ++attempt, wait *= 2) {
    SCOPED_TRACE(attempt);
    ASSERT_TRUE(runUntil([&] { return requestsTo(kSignUp) == attempt; }));
    ASSERT_TRUE(timerArmedIn(std::chrono::milliseconds(wait)));
    // Stops one millisecond short to show that no try comes early; the last millisecond then
    // releases it.
    advance(std::chrono::milliseconds(wait - 1));
    EXPECT_EQ(requestsTo(kSignUp), attempt);
    advance(std::chrono::milliseconds(1));
  }
  // The fifth failure is the one that is reported; the earlier ones stay inside the client.
  ASSERT_TRUE(answered(outcome));
  {
    std::lock_guard lock(outcome->mutex);
    EXPECT_FALSE(outcome->user);
    EXPECT_TRUE(outcome->error);
  }
  EXPECT_EQ(requestsTo(kSignUp), 5);
  EXPECT_EQ(emulator_.identityToolkit().signUpCount(), 0);

  // The next request still waits out the last wait (16 s), then succeeds.
  emulator_.clearFaults();
  // The wait belongs to the client and not to a request, so the new question starts from the
  // doubled 8 seconds and not from 1 again.
  auto next = ask(auth);
  ASSERT_TRUE(timerArmedIn(seconds(16)));
  advance(seconds(15));
  EXPECT_EQ(requestsTo(kSignUp), 5);
  advance(seconds(1));
  ASSERT_TRUE(answered(next));
  std::lock_guard lock(next->mutex);
  EXPECT_TRUE(next->user);
  EXPECT_EQ(emulator_.identityToolkit().signUpCount(), 1);
}

TEST_F(FirebaseAuthClientTest, AKeptTokenTooLongToBeTheServicesIsNotSent) {
  // The oversized token is passed over without a refresh, and the launch signs up a new user
  // instead of failing.
  store_->write(FirebaseAuthClient::kRefreshTokenEntry, std::string(64 * 1024, 'x'));
  auto user = signIn(launch());
  ASSERT_TRUE(user);
  EXPECT_EQ(requestsTo(kRefresh), 0);
  EXPECT_EQ(emulator_.identityToolkit().signUpCount(), 1);
}

}  // namespace
}  // namespace zorvan::platform
