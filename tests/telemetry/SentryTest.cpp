#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "core/logging/ZorvanLogger.h"
#include "platform/http/HttpClient.h"
#include "platform/sentry/SentryDsn.h"
#include "support/EmulatorFixture.h"
#include "support/FakeJsonConfig.h"
#include "support/TestApplication.h"
#include "telemetry/crash/ZorvanSentry.h"

namespace zorvan {
namespace {

class SentryTest : public testing::EmulatorFixture {
 protected:
  void SetUp() override {
    EmulatorFixture::SetUp();
    platform::setHttpClient(client_);
    app_ = std::make_unique<testing::TestApplication>(Value{{"CFBundleIdentifier", "com.example.sentry"}});
    config_->values["ZorvanDsnSentry"] = emulator::SentryService::dsn(emulator_.baseUrl());
  }
  void TearDown() override {
    sentry_.reset();
    app_.reset();
    platform::setHttpClient(nullptr);
    EmulatorFixture::TearDown();
  }
  // A launch of the game: a new reporter over the same data directory.
  std::shared_ptr<ZorvanSentry> launch() {
    sentry_ = std::make_shared<ZorvanSentry>(config_, std::make_shared<ZorvanLogger>());
    sentry_->didFinishLaunching(true);
    return sentry_;
  }
  std::size_t kept() const {
    std::error_code error;
    std::size_t count = 0;
    for (auto it = std::filesystem::directory_iterator(app_->dataHome() + "/zorvan/com.example.sentry/sentry", error);
         !error && it != std::filesystem::directory_iterator(); ++it)
      ++count;
    return count;
  }
  static const Value* find(const std::vector<Value>& events, const std::function<bool(const Value&)>& match) {
    for (const auto& e : events) {
      if (match(e)) return &e;
    }
    return nullptr;
  }

  std::shared_ptr<testing::FakeJsonConfig> config_ = std::make_shared<testing::FakeJsonConfig>();
  std::unique_ptr<testing::TestApplication> app_;
  std::shared_ptr<ZorvanSentry> sentry_;
};

TEST_F(SentryTest, EventsErrorsAndExceptionsArriveAsEnvelopesWithTheExtraDataAndTheScopesUser) {
  auto sentry = launch();
  ZorvanAccountData account;
  account.setUserGameId(77);
  account.setDisplayName("Ann");
  sentry->setAccountData(account);
  sentry->trackEvent("level_up", Value{{"sdk_version", "9.9"},
                                       {"level", 3},
                                       {"access_token", "tok-1"},
                                       {"nested", {{"password", "pw-1"}}}});
  sentry->trackError(Error(kZorvanErrorDomain, 23, Value{{"receipt", "rc-1"}}));
  sentry->trackException(std::make_exception_ptr(std::runtime_error("boom")));
  // Nothing to report: nothing sent.
  sentry->trackError(std::nullopt);
  sentry->trackException(nullptr);
  sentry->setAccountData(std::nullopt);
  ASSERT_TRUE(sentry->waitForDelivery(std::chrono::seconds(10)));
  sentry->logout();
  ZorvanAccountData nameless;
  nameless.setUserGameId(5);
  nameless.setDisplayName(std::nullopt);
  sentry->trackEvent("after_logout", std::nullopt);
  ASSERT_TRUE(sentry->waitForDelivery(std::chrono::seconds(10)));
  sentry->setAccountData(nameless);
  sentry->trackEvent("nameless", std::nullopt);
  ASSERT_TRUE(sentry->waitForDelivery(std::chrono::seconds(10)));

  auto events = emulator_.sentry().events();
  ASSERT_EQ(events.size(), 5u);
  const Value user{{"id", "77"}, {"username", "Ann"}};
  auto event = find(events, [](const Value& e) { return e.contains("logentry") && e["logentry"]["formatted"] == "level_up"; });
  ASSERT_TRUE(event);
  const Value& extra = (*event)["extra"];
  EXPECT_EQ(extra["sdk_version"], "1.54.5");
  EXPECT_EQ(extra["level"], 3);
  for (const char* key : {"os_name", "os_version", "device_name", "device_model", "local_timezone"}) {
    EXPECT_TRUE(extra.contains(key)) << key;
  }
  EXPECT_EQ((*event)["user"], user);

  auto error = find(events, [](const Value& e) { return e.contains("exception") && e["exception"]["values"][0]["type"] == kZorvanErrorDomain; });
  ASSERT_TRUE(error);
  EXPECT_EQ((*error)["user"], user);
  auto exception = find(events, [](const Value& e) { return e.contains("exception") && e["exception"]["values"][0]["value"] == "boom"; });
  ASSERT_TRUE(exception);
  EXPECT_EQ((*exception)["exception"]["values"][0]["type"], "std::runtime_error");

  auto afterLogout = find(events, [](const Value& e) { return e.contains("logentry") && e["logentry"]["formatted"] == "after_logout"; });
  ASSERT_TRUE(afterLogout);
  EXPECT_FALSE(afterLogout->contains("user"));
  auto withoutName = find(events, [](const Value& e) { return e.contains("logentry") && e["logentry"]["formatted"] == "nameless"; });
  ASSERT_TRUE(withoutName);
  EXPECT_EQ((*withoutName)["user"], (Value{{"id", "5"}}));

  const std::string all = Value(events).dump();
  for (const char* secret : {"tok-1", "pw-1", "rc-1"}) EXPECT_EQ(all.find(secret), std::string::npos) << secret;
}

// Events are built on the client's thread; each must still carry the user of the moment it was tracked.
TEST_F(SentryTest, EachEventCarriesTheUserOfItsCallThoughItIsBuiltLater) {
  auto sentry = launch();
  ZorvanAccountData first;
  first.setUserGameId(77);
  ZorvanAccountData second;
  second.setUserGameId(5);
  sentry->setAccountData(first);
  sentry->trackEvent("first", std::nullopt);
  sentry->trackError(Error(kZorvanErrorDomain, 1, Value::object()));
  sentry->logout();
  sentry->trackEvent("nobody", std::nullopt);
  sentry->setAccountData(second);
  sentry->trackException(std::make_exception_ptr(std::runtime_error("second")));
  ASSERT_TRUE(sentry->waitForDelivery(std::chrono::seconds(10)));

  auto events = emulator_.sentry().events();
  ASSERT_EQ(events.size(), 4u);
  auto userOf = [&](const std::function<bool(const Value&)>& match) {
    auto event = find(events, match);
    return event && event->contains("user") ? (*event)["user"] : Value();
  };
  EXPECT_EQ(userOf([](const Value& e) { return e.contains("logentry") && e["logentry"]["formatted"] == "first"; }),
            (Value{{"id", "77"}}));
  EXPECT_EQ(userOf([](const Value& e) { return e.contains("exception") && e["exception"]["values"][0]["type"] == kZorvanErrorDomain; }),
            (Value{{"id", "77"}}));
  EXPECT_EQ(userOf([](const Value& e) { return e.contains("logentry") && e["logentry"]["formatted"] == "nobody"; }), Value());
  EXPECT_EQ(userOf([](const Value& e) { return e.contains("exception") && e["exception"]["values"][0]["value"] == "second"; }),
            (Value{{"id", "5"}}));
}

TEST_F(SentryTest, ReportsThatCannotBeSentArriveAfterARestartAndARefusedOneIsDropped) {
  const std::string path = std::string("/sentry/api/") + emulator::SentryService::kProjectId + "/envelope/";
  emulator_.setFault(path, emulator::Fault::droppedConnection());
  auto sentry = launch();
  sentry->trackEvent("offline one", std::nullopt);
  sentry->trackEvent("offline two", std::nullopt);
  ASSERT_TRUE(sentry->waitForDelivery(std::chrono::seconds(10)));
  EXPECT_EQ(kept(), 2u);
  EXPECT_TRUE(emulator_.sentry().events().empty());

  emulator_.clearFaults();
  ASSERT_TRUE(launch()->waitForDelivery(std::chrono::seconds(10)));
  EXPECT_EQ(emulator_.sentry().events().size(), 2u);
  EXPECT_EQ(kept(), 0u);
  ASSERT_TRUE(launch()->waitForDelivery(std::chrono::seconds(10)));
  EXPECT_EQ(emulator_.sentry().events().size(), 2u);

  emulator_.setFault(path, emulator::Fault::answer(400, R"({"detail":"bad"})"));
  sentry_->trackEvent("refused", std::nullopt);
  ASSERT_TRUE(sentry_->waitForDelivery(std::chrono::seconds(10)));
  EXPECT_EQ(kept(), 0u);
  EXPECT_TRUE(log_->contains("Sentry refused an envelope with status 400, dropped"));
}

TEST_F(SentryTest, AMissingOrUnusableDsnLeavesTheClientOff) {
  const struct {
    const char* name;
    std::optional<std::string> dsn;
    std::string logLine;
  } cases[] = {
      {"missing", std::nullopt, "Zorvan error: ZorvanDsnSentry is nil"},
      {"no key", "http://@127.0.0.1:1/sentry/42", "the Sentry DSN cannot be used: the key is empty"},
      {"no project", "https://key@o1.ingest.example.com/", "the Sentry DSN cannot be used: no project id"},
      {"plain http elsewhere", "http://key@example.com/42", "the Sentry DSN cannot be used: plain http"},
      {"not a DSN", "sentry", "the Sentry DSN cannot be used: no scheme"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_->clear();
    if (c.dsn) {
      config_->values["ZorvanDsnSentry"] = *c.dsn;
    } else {
      config_->values.erase("ZorvanDsnSentry");
    }
    auto sentry = launch();
    sentry->trackEvent("nowhere", std::nullopt);
    ASSERT_TRUE(sentry->waitForDelivery(std::chrono::seconds(10)));
    EXPECT_TRUE(log_->contains(c.logLine));
  }
  EXPECT_TRUE(emulator_.requests().empty());
}

TEST_F(SentryTest, DebugOutputFollowsDevelopmentModeAndIsOnWithoutIt) {
  const std::pair<std::optional<bool>, bool> cases[] = {{std::nullopt, true}, {true, true}, {false, false}};
  for (const auto& [devMode, debug] : cases) {
    if (devMode) {
      config_->values["ZorvanDevMode"] = *devMode;
    } else {
      config_->values.erase("ZorvanDevMode");
    }
    auto options = launch()->startedOptions();
    ASSERT_TRUE(options);
    EXPECT_EQ(options->debug, debug);
    EXPECT_TRUE(options->enabled);
    EXPECT_FALSE(options->enableCrashHandler || options->enableAppHangTracking || options->enableAutoSessionTracking ||
                 options->enableNetworkBreadcrumbs || options->enableNetworkTracking ||
                 options->enablePersistingTracesWhenCrashing);
  }
}

TEST(SentryDsnTest, TheEndpointAndAuthenticationComeFromTheDsn) {
  auto dsn = platform::SentryDsn::parse("https://pub:sec@o1.ingest.example.com:8443/prefix/path/1234");
  ASSERT_TRUE(dsn);
  EXPECT_EQ(dsn->envelopeUrl(), "https://o1.ingest.example.com:8443/prefix/path/api/1234/envelope/");
  EXPECT_EQ(dsn->authHeader("zorvan.native/1.54.5"),
            "Sentry sentry_version=7, sentry_client=zorvan.native/1.54.5, sentry_key=pub, sentry_secret=sec");
  auto plain = platform::SentryDsn::parse("https://pub@example.com/7");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->envelopeUrl(), "https://example.com/api/7/envelope/");
  EXPECT_EQ(plain->authHeader("c/1"), "Sentry sentry_version=7, sentry_client=c/1, sentry_key=pub");
}

}  // namespace
}  // namespace zorvan
