/*
 * Checks how ZorvanSNManager routes calls to the social adapters and what it writes to the crash
 * report. SNManagerTest registers fakes in the container before a test builds its managers. The
 * five adapter fakes append to one shared list, so order across adapters can be seen, while the
 * crash fake keeps a list of its own. The tests call the manager and then compare whole lists, so
 * an extra, missing or misplaced call fails.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "auth/social/ZorvanSNManager.h"
#include "platform/url/Url.h"
#include "support/RuntimeFixture.h"

namespace zorvan {
namespace {

using ::testing::ElementsAre;

using Calls = std::vector<std::string>;

class FakeCrash : public ZorvanCrashReportProtocol {
 public:
  void didFinishLaunching() override {}
  void crashReportFatal() override {}
  // Joins key and text into one entry, so key "Zorvan" with text "apple authorize" reads "Zorvan:
  // apple authorize" in the cases below.
  void crashLog(const std::string& key, const std::string& text) override { calls.push_back(key + ": " + text); }
  void crashLogv(const std::string&, const std::vector<Value>&) override {}
  void recordError(const Error& error) override { calls.push_back("recordError " + std::to_string(error.code())); }
  Calls calls;
};

// An adapter that records its calls in a shared list and answers as told.
template <class Protocol>
class FakeAdapter : public Protocol {
 public:
  FakeAdapter(std::string name, std::shared_ptr<Calls> calls) : name_(std::move(name)), calls_(std::move(calls)) {}
  // Answers before returning, with no token and an error of code 2, so a test can check the
  // outcome right after the call without running a loop. An empty result is skipped, yet the call
  // is still recorded.
  void authorize(bool isBinding, typename Protocol::Result result) override {
    add(std::string("authorize ") + (isBinding ? "true" : "false"));
    if (result) result(std::nullopt, Error::make(2));
  }
  void logout() override { add("logout"); }
  bool isEnabled() override { return false; }
  void openURL(const platform::Url& url) override { add("openURL " + url.absoluteString()); }
  bool didFinishLaunching(platform::Application&, const std::optional<Value>&) override { return false; }
  void setClientId(const std::string& clientId) override { add("setClientId " + clientId); }

 protected:
  // The name prefix tells the adapters apart in the shared list: "vk" and "logout" become
  // "vk.logout".
  void add(const std::string& call) { calls_->push_back(name_ + "." + call); }

 private:
  std::string name_;
  std::shared_ptr<Calls> calls_;
};

struct FakeApple : FakeAdapter<ZorvanAppleProtocol> {
  using FakeAdapter::FakeAdapter;
  void requestGetToken(const std::string&, Result) override {}
  void appleAuthorisationError() override {}
};
struct FakeFacebook : FakeAdapter<ZorvanFacebookProtocol> {
  using FakeAdapter::FakeAdapter;
  void requestGetToken(const std::string&, Result) override {}
  bool isEnabledInviteFriends() override { return false; }
};
struct FakeOk : FakeAdapter<ZorvanOdnoklassnikiProtocol> {
  using FakeAdapter::FakeAdapter;
  void applicationDidBecomeActive() override {}
  void requestGetToken(const std::string&, Result) override {}
  std::vector<std::string> commonScope() override { return {}; }
  std::vector<std::string> extraScope() override { return {}; }
  std::vector<std::string> currentScope() override { return {}; }
};
struct FakeVk : FakeAdapter<ZorvanVKProtocol> {
  using FakeAdapter::FakeAdapter;
};
struct FakeYandex : FakeAdapter<ZorvanYandexProtocol> {
  using FakeAdapter::FakeAdapter;
  bool isEnabledSendPost() override { return false; }
};

class SNManagerTest : public testing::RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    // Hands out the fixture's own object, so the test reads the same list that the code under test
    // writes to.
    container_->registerService<ZorvanCrashReportProtocol>([this](Container&) { return crash_; });
    auto calls = calls_;
    // Builds a new adapter on each run of the factory, so any sharing seen by the tests comes from
    // how the adapters are resolved, not from this lambda.
    container_->registerService<ZorvanAppleProtocol>([calls](Container&) { return std::make_shared<FakeApple>("apple", calls); });
    container_->registerService<ZorvanFacebookProtocol>(
        [calls](Container&) { return std::make_shared<FakeFacebook>("facebook", calls); });
    container_->registerService<ZorvanOdnoklassnikiProtocol>([calls](Container&) { return std::make_shared<FakeOk>("ok", calls); });
    container_->registerService<ZorvanVKProtocol>([calls](Container&) { return std::make_shared<FakeVk>("vk", calls); });
    container_->registerService<ZorvanYandexProtocol>(
        [calls](Container&) { return std::make_shared<FakeYandex>("yandex", calls); });
  }
  std::shared_ptr<FakeCrash> crash_ = std::make_shared<FakeCrash>();
  std::shared_ptr<Calls> calls_ = std::make_shared<Calls>();
};

TEST_F(SNManagerTest, EachProviderKindRunsOnlyItsAdapterAndItsFailureIsRecordedOnceAndPassedOn) {
  // The logged word is not always the enumerator: vk is logged as vkontakte, ok as odnoklassniki,
  // tarvo as zorvan and guest as none.
  const struct {
    ZorvanSNType type;
    const char* logged;
    const char* adapter;  // none: not a provider, nothing runs and nothing answers
  } cases[] = {
      {ZorvanSNType::facebook, "Zorvan: facebook authorize", "facebook.authorize true"},
      {ZorvanSNType::vk, "Zorvan: vkontakte authorize", "vk.authorize true"},
      {ZorvanSNType::ok, "Zorvan: odnoklassniki authorize", "ok.authorize true"},
      {ZorvanSNType::apple, "Zorvan: apple authorize", "apple.authorize true"},
      {ZorvanSNType::yandex, "Zorvan: yandex authorize", "yandex.authorize true"},
      {ZorvanSNType::tarvo, "Zorvan: zorvan authorize", nullptr},
      {ZorvanSNType::guest, "Zorvan: none authorize", nullptr},
  };
  ZorvanSNManager manager;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    calls_->clear();
    crash_->calls.clear();
    std::vector<std::int64_t> answers;
    // Collects answers in a list rather than one variable, so a second answer would show. Zero
    // would stand for a result without an error.
    manager.authorize(true, c.type, [&](const std::optional<ZorvanToken>&, const std::optional<Error>& error) {
      answers.push_back(error ? error->code() : 0);
    });
    if (c.adapter) {
      EXPECT_THAT(*calls_, ElementsAre(c.adapter));
      EXPECT_THAT(crash_->calls, ElementsAre(c.logged, "recordError 2"));
      EXPECT_THAT(answers, ElementsAre(2));
    } else {
      EXPECT_TRUE(calls_->empty());
      EXPECT_THAT(crash_->calls, ElementsAre(c.logged));
      EXPECT_TRUE(answers.empty());
    }
  }
}

TEST_F(SNManagerTest, FansOutInProviderOrderAndEveryHolderSharesTheAdapters) {
  ZorvanSNManager one;
  ZorvanSNManager two;
  one.setClientId("42");
  // The ok1 scheme does not narrow the delivery: the URL goes to all five adapters, ok being
  // third.
  two.openURL(*platform::Url::parse("ok1://authorize"));
  one.logoutAll();
  // Three calls on two managers give 3 x 5 = 15 entries, grouped by call and, within a call,
  // ordered apple, facebook, ok, vk, yandex.
  EXPECT_THAT(*calls_, ElementsAre("apple.setClientId 42", "facebook.setClientId 42", "ok.setClientId 42",
                                   "vk.setClientId 42", "yandex.setClientId 42", "apple.openURL ok1://authorize",
                                   "facebook.openURL ok1://authorize", "ok.openURL ok1://authorize",
                                   "vk.openURL ok1://authorize", "yandex.openURL ok1://authorize", "apple.logout",
                                   "facebook.logout", "ok.logout", "vk.logout", "yandex.logout"));
  EXPECT_EQ(one.ok(), two.ok());
}

}  // namespace
}  // namespace zorvan
