#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/logging/ZorvanLogger.h"
#include "platform/http/HttpClient.h"
#include "platform/secrets/SecretValues.h"
#include "platform/sentry/SentryDsn.h"
#include "platform/sentry/SentryEnvelope.h"
#include "platform/sentry/SentryRateLimits.h"
#include "support/ChildProcess.h"
#include "support/EmulatorFixture.h"
#include "support/FakeJsonConfig.h"
#include "support/TempDirectory.h"
#include "support/TestApplication.h"
#include "telemetry/crash/ZorvanSentry.h"

namespace zorvan {
namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SentryTest : public testing::EmulatorFixture {
 protected:
  void SetUp() override {
    EmulatorFixture::SetUp();
    platform::setHttpClient(client_);
    // The DSN is for the game processes of the tests; in this one the fake configuration answers.
    app_ = std::make_unique<testing::TestApplication>(Value{
        {"CFBundleIdentifier", "com.example.sentry"}, {"ZorvanDsnSentry", emulator::SentryService::dsn(emulator_.baseUrl())}});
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
  std::string outbox() const { return app_->dataHome() + "/zorvan/com.example.sentry/sentry"; }
  std::size_t kept() const {
    std::error_code error;
    std::size_t count = 0;
    for (auto it = std::filesystem::directory_iterator(outbox(), error);
         !error && it != std::filesystem::directory_iterator(); ++it)
      ++count;
    return count;
  }
  std::size_t countOf(const std::string& name) const {
    std::size_t count = 0;
    for (const auto& e : emulator_.sentry().events()) {
      count += e.contains("logentry") && e["logentry"]["formatted"] == name;
      count += e.contains("exception") && e["exception"]["values"][0]["value"] == name + " (Code: 1)";
    }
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

// The service's rate limits hold back what they name, for as long as they say, and what was held
// back goes out in the same run once they end; other categories go on meanwhile.
TEST_F(SentryTest, RateLimitsHoldTheirCategoriesForTheAnnouncedTimeThenTheKeptEnvelopesGo) {
  using Limit = emulator::SentryService::RateLimit;
  using Headers = emulator::SentryService::LimitHeaders;
  emulator_.sentry().setClock([clock = clock_] { return std::chrono::time_point_cast<std::chrono::steady_clock::duration>(clock->now()); });
  const struct {
    const char* name;
    Limit limit;
    bool messagesHeld;
    bool errorsHeld;
    std::size_t refusals;  // a client that honours the limits learns each from one answer at most
  } cases[] = {
      // A message is an "error" event as much as an exception: both are held.
      {"errors, both headers", Limit{std::chrono::seconds(40), {"error"}, "project", std::nullopt, Headers::both}, true, true, 1},
      // No event is counted as "default": such a limit holds nothing back.
      {"default, rate-limits header", Limit{std::chrono::seconds(40), {"default"}, "organization", "quota", Headers::rateLimitsOnly}, false, false, 0},
      {"all, Retry-After alone", Limit{std::chrono::seconds(40), {}, "key", std::nullopt, Headers::retryAfterOnly}, true, true, 1},
      // Neither header: a minute, the service's default.
      {"all, no header", Limit{std::chrono::seconds(60), {}, "project", std::nullopt, Headers::none}, true, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    emulator_.sentry().clear();
    emulator_.sentry().limit(c.limit);
    auto sentry = launch();
    const std::string tag = c.name;
    sentry->trackEvent(tag + " message 1", std::nullopt);
    ASSERT_TRUE(sentry->waitForDelivery(std::chrono::seconds(10)));
    sentry->trackError(Error::make(1, tag + " error 1"));
    sentry->trackEvent(tag + " message 2", std::nullopt);
    sentry->trackError(Error::make(1, tag + " error 2"));
    ASSERT_TRUE(sentry->waitForDelivery(std::chrono::seconds(10)));
    const std::size_t held = (c.messagesHeld ? 2 : 0) + (c.errorsHeld ? 2 : 0);
    EXPECT_EQ(emulator_.sentry().events().size(), 4 - held);
    EXPECT_EQ(kept(), held);
    EXPECT_EQ(emulator_.sentry().limitedRefusals(), c.refusals);

    // Nothing goes before the limit's end...
    advance(c.limit.duration - std::chrono::seconds(1));
    ASSERT_TRUE(sentry->waitForDelivery(std::chrono::seconds(10)));
    EXPECT_EQ(emulator_.sentry().events().size(), 4 - held);
    // ...and everything once it is over, without a restart.
    advance(std::chrono::seconds(2));
    ASSERT_TRUE(sentry->waitForDelivery(std::chrono::seconds(10)));
    for (const char* what : {" message 1", " message 2", " error 1", " error 2"}) EXPECT_EQ(countOf(tag + what), 1u) << what;
    EXPECT_EQ(kept(), 0u);
    EXPECT_EQ(emulator_.sentry().limitedRefusals(), c.refusals);
  }
}

// A tampered device left hundreds of files in the outbox, some no envelope at all: only whole
// envelopes are sent, and no more than the outbox keeps.
TEST_F(SentryTest, TheOutboxSendsOnlyWholeEnvelopesAndNoMoreThanItKeeps) {
  namespace fs = std::filesystem;
  fs::create_directories(outbox());
  const auto now = fs::file_time_type::clock::now();
  auto envelope = [](const std::string& name) {
    Value event{{"event_id", platform::newSentryEventId()}, {"timestamp", 1.0}, {"platform", "native"},
                {"logentry", {{"formatted", name}}}};
    return platform::sentryEventEnvelope(event, "zorvan.native", "1.54.5");
  };
  constexpr int kLeft = 500;
  for (int i = 0; i < kLeft; ++i) {
    const std::string path = outbox() + "/" + std::to_string(1000 + i) + ".envelope";
    std::ofstream(path, std::ios::binary) << envelope("left " + std::to_string(i));
    fs::last_write_time(path, now - std::chrono::seconds(2 * kLeft - i));
  }
  const std::string deepEvent = R"({"event_id":"0123456789abcdef0123456789abcdef","timestamp":1,"platform":"native","x":)" +
                                std::string(100000, '[') + std::string(100000, ']') + "}";
  const std::vector<std::pair<std::string, std::string>> malformed = {
      {"empty.envelope", ""},
      {"random.envelope", "\x7f\x45\x4c\x46 random bytes\n\n"},
      {"deep.envelope", R"({"event_id":"0123456789abcdef0123456789abcdef"})" "\n" R"({"type":"event","length":)" +
                            std::to_string(deepEvent.size()) + "}\n" + deepEvent + "\n"},
      {"ids.envelope", R"({"event_id":"0123456789abcdef0123456789abcdef"})" "\n" R"({"type":"event"})" "\n" R"({"event_id":"ffffffffffffffffffffffffffffffff","timestamp":1,"platform":"native"})" "\n"},
      {"short.envelope", envelope("cut short").substr(0, 120)},
  };
  for (const auto& [name, content] : malformed) {
    const std::string path = outbox() + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    fs::last_write_time(path, now);  // the newest: they are read, not cut by the bound
  }
  std::ofstream(outbox() + "/notes.txt") << "not an envelope";

  ASSERT_TRUE(launch()->waitForDelivery(std::chrono::seconds(30)));
  const auto events = emulator_.sentry().events();
  EXPECT_EQ(events.size(), platform::SentryClient::kMaxKept - malformed.size());
  for (const auto& event : events) {
    const std::string name = event["logentry"]["formatted"];
    ASSERT_EQ(name.rfind("left ", 0), 0u) << name;
    EXPECT_GE(std::stoi(name.substr(5)), kLeft - static_cast<int>(platform::SentryClient::kMaxKept)) << name;
  }
  EXPECT_EQ(kept(), 0u);
  for (const auto& request : emulator_.requests()) EXPECT_NE(request.body.find("\"type\":\"event\""), std::string::npos);
  const auto lines = log_->lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("no whole envelope") != std::string::npos; }),
            static_cast<std::ptrdiff_t>(malformed.size()));
}

// The outbox, or the data folder above it, is a link to a folder of the player's: nothing there is
// read, sent or removed; the library says so once and sends its events from memory.
TEST_F(SentryTest, AnOutboxThatIsALinkIsNeitherFollowedNorUsed) {
  namespace fs = std::filesystem;
  testing::TempDirectory player;
  const std::string data = app_->dataHome() + "/zorvan/com.example.sentry";
  for (const bool dataFolder : {false, true}) {
    SCOPED_TRACE(dataFolder ? "the data folder" : "the outbox");
    log_->clear();
    emulator_.sentry().clear();
    sentry_.reset();
    fs::remove_all(data);
    const std::string elsewhere = player / (dataFolder ? "data" : "outbox");
    const std::string inside = dataFolder ? elsewhere + "/sentry" : elsewhere;
    fs::create_directories(inside);
    Value event{{"event_id", platform::newSentryEventId()}, {"timestamp", 1.0}, {"platform", "native"},
                {"logentry", {{"formatted", "theirs"}}}};
    const std::vector<std::pair<std::string, std::string>> theirs = {
        {"notes.txt", "notes"}, {"photo.png", "\x89PNG"}, {"1.envelope", platform::sentryEventEnvelope(event, "x", "1")}};
    for (const auto& [name, content] : theirs) std::ofstream(inside + "/" + name) << content;
    const std::string link = dataFolder ? data : outbox();
    fs::create_directories(fs::path(link).parent_path());
    fs::create_directory_symlink(elsewhere, link);

    auto sentry = launch();
    sentry->trackEvent("from memory 1", std::nullopt);
    sentry->trackEvent("from memory 2", std::nullopt);
    ASSERT_TRUE(sentry->waitForDelivery(std::chrono::seconds(20)));

    for (const auto& [name, content] : theirs) EXPECT_EQ(readText(inside + "/" + name), content) << name;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(countOf("from memory 1") + countOf("from memory 2"), 2u);
    EXPECT_EQ(countOf("theirs"), 0u);
    const auto lines = log_->lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("kept in memory only") != std::string::npos; }),
              1);
    sentry_.reset();
    fs::remove(link);
  }
}

// Secrets written into the free text of a report (a name, a description, a message) never leave,
// nor does the session token itself, wherever it stands.
TEST_F(SentryTest, SecretsWrittenInFreeTextNeverLeave) {
  platform::SecretValues::setSessionToken("SESSION-TOKEN-77");
  auto sentry = launch();
  sentry->trackEvent("login failed password=hunter2", Value{{"note", "session_secret_key=SSK-1 sent"},
                                                           {"list", {"Bearer SESSION-TOKEN-77"}}});
  sentry->trackError(Error::make(401, "token: TOK-2 was refused, session_secret_key=SSK-3"));
  sentry->trackException(std::make_exception_ptr(std::runtime_error("refresh failed {\"refresh_token\":\"RT-4\"}")));
  ASSERT_TRUE(sentry->waitForDelivery(std::chrono::seconds(10)));
  const auto events = emulator_.sentry().events();
  ASSERT_EQ(events.size(), 3u);
  const std::string all = Value(events).dump();
  for (const char* secret : {"hunter2", "SSK-1", "SESSION-TOKEN-77", "TOK-2", "SSK-3", "RT-4"}) {
    EXPECT_EQ(all.find(secret), std::string::npos) << secret;
  }
  EXPECT_NE(all.find("login failed password="), std::string::npos);
  EXPECT_NE(all.find("refresh failed {\\\"refresh_token\\\":\\\"\\\"}"), std::string::npos) << all;
}

// An event reported just before the game ends, its sending still on its way: it was written
// before it was sent, so the next launch delivers it, once.
TEST_F(SentryTest, AnEventCapturedJustBeforeTheProcessEndsArrivesAtTheNextLaunch) {
  testing::TempDirectory scratch;
  const std::map<std::string, std::optional<std::string>> environment = {
      {"ZORVAN_APP_DIR", app_->applicationDirectory()},
      {"XDG_DATA_HOME", app_->dataHome()},
      {"ZORVAN_SETTINGS", scratch.write("settings.json", emulator_.settingsJson().dump())}};
  const std::string path = std::string("/sentry/api/") + emulator::SentryService::kProjectId + "/envelope/";
  for (const std::string ending : {"exit", "terminate", "kill"}) {
    SCOPED_TRACE(ending);
    // No answer comes while the game runs.
    auto held = emulator::Fault::answer(503, "{}");
    held.delay = std::chrono::seconds(30);
    emulator_.setFault(path, held);
    auto child = testing::runChild({"sentry-event", ending}, environment);
    if (ending == "kill") {
      EXPECT_EQ(child.signal, SIGKILL) << child.output;
    } else {
      EXPECT_TRUE(child.exited) << child.output;
    }
    EXPECT_EQ(countOf("captured at exit " + ending), 0u);

    emulator_.clearFaults();
    auto sender = testing::runChild({"sentry-send"}, environment);
    EXPECT_TRUE(sender.exited && sender.status == 0) << sender.output;
    EXPECT_EQ(countOf("captured at exit " + ending), 1u);
    EXPECT_EQ(kept(), 0u);
  }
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

TEST(SentryRateLimitsTest, AnswersLimitTheCategoriesTheyNameForAsLongAsTheySay) {
  using platform::HttpHeaders;
  const platform::TimePoint now{std::chrono::hours(1000)};
  const double wall = 1'700'000'000;
  const struct {
    const char* name;
    long status;
    HttpHeaders headers;
    std::vector<std::pair<std::string, int>> seconds;  // category: seconds blocked (0: free)
  } cases[] = {
      {"groups and categories", 429, {{"X-Sentry-Rate-Limits", "60:error;default:organization:quota, 2700:transaction:project"}},
       {{"error", 60}, {"default", 60}, {"transaction", 2700}, {"session", 0}}},
      {"no categories: all", 429, {{"x-sentry-rate-limits", "10::key"}}, {{"error", 10}, {"default", 10}}},
      {"the header wins over Retry-After", 429, {{"Retry-After", "500"}, {"X-Sentry-Rate-Limits", "5:default:project"}},
       {{"default", 5}, {"error", 0}}},
      {"the longest of a category", 429, {{"X-Sentry-Rate-Limits", "50:error:a, 5:error:b"}}, {{"error", 50}}},
      {"on an accepted answer", 200, {{"X-Sentry-Rate-Limits", "30:default:project"}}, {{"default", 30}, {"error", 0}}},
      {"Retry-After in seconds", 429, {{"Retry-After", "5"}}, {{"error", 5}, {"anything", 5}}},
      {"Retry-After as a date", 429, {{"Retry-After", "Tue, 14 Nov 2023 22:15:20 GMT"}}, {{"error", 120}}},
      {"neither: a minute", 429, {}, {{"error", 60}, {"default", 60}}},
      {"an unreadable Retry-After: a minute", 429, {{"Retry-After", "soon"}}, {{"error", 60}}},
      {"an accepted answer without the header", 200, {{"Retry-After", "5"}}, {{"error", 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::SentryRateLimits limits;
    limits.update(c.status, c.headers, now, wall);
    for (const auto& [category, seconds] : c.seconds) {
      auto until = limits.blockedUntil(category, now);
      if (seconds == 0) {
        EXPECT_FALSE(until) << category;
      } else {
        ASSERT_TRUE(until) << category;
        EXPECT_EQ(*until - now, std::chrono::seconds(seconds)) << category;
        EXPECT_FALSE(limits.blockedUntil(category, *until)) << category;
      }
    }
  }
  // A later, shorter limit does not cut a longer one short.
  platform::SentryRateLimits limits;
  limits.update(429, {{"X-Sentry-Rate-Limits", "50:error:a"}}, now, wall);
  limits.update(429, {{"X-Sentry-Rate-Limits", "1:error:a"}}, now, wall);
  EXPECT_EQ(*limits.blockedUntil("error", now) - now, std::chrono::seconds(50));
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
