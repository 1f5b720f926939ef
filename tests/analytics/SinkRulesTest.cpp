/*
 * Checks the rules the Firebase, Adjust and TikTok sinks apply to names, values, switches and
 * keys, and how BatchPoster batches, bounds and repeats requests. The sink tests build on
 * WireFixture: they change config_, drive one sink or the whole pipeline, wait for it to go idle
 * with waitIdle or settle, and then read what the emulated services received and what log_ holds.
 * Calling restart and then start plays the next launch, with the stored buffer still in place. The
 * BatchPoster tests need no emulator: their requests stay pending in RecordingHttpClient until the
 * test answers them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include "analytics/WireFixture.h"
#include "core/settings/ServiceAddresses.h"
#include "platform/adjust/AdjustClient.h"
#include "platform/crypto/Sha256.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/firebase/MeasurementClient.h"
#include "platform/http/BatchPoster.h"
#include "platform/http/RecordingHttpClient.h"
#include "platform/log/LogSink.h"
#include "platform/runtime/RunLoop.h"
#include "platform/tiktok/TiktokClient.h"

namespace zorvan {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::WireFixture;

// The table pins down the naming rule: hyphens become underscores, and the prefix is added unless
// the name already starts with lowercase sdk. The comparison minds case, so SDK_test becomes
// sdk_SDK_test, and it does not ask for an underscore, so sdkx stays as it is.
TEST(FirebaseEventNameTest, NamesTakeTheLibrarysPrefixAndUnderscores) {
  const std::pair<const char*, const char*> cases[] = {
      {"level_up", "sdk_level_up"},       {"level-up", "sdk_level_up"},
      {"sdk_online", "sdk_online"},       {"SDK_test", "sdk_SDK_test"},
      {"rate-window-open", "sdk_rate_window_open"}, {"sdkx", "sdkx"},
      {"sdk-a", "sdk_a"},                 {"purchase-start", "sdk_purchase_start"}};
  for (const auto& [given, logged] : cases) EXPECT_EQ(ZorvanAnalyticsFirebase::eventName(given), logged) << given;
}

using SinkRulesTest = WireFixture;

// Uses the client directly, without the sink's renaming in between, so the names given here are
// the ones the client judges.
TEST_F(SinkRulesTest, FirebaseEventsKeepTheProtocolsLimits) {
  platform::MeasurementClient client(platform::MeasurementOptions{serviceAddresses().firebaseAnalytics,
                                                                  emulator_.firebaseProject().appId,
                                                                  emulator::FirebaseAnalyticsService::kApiSecret,
                                                                  std::string(32, 'a')});
  // Each of the 150 letters takes two bytes in UTF-8, 300 bytes in all. A limit counted in bytes
  // would cut at a different place than one counted in characters, which is what the check on
  // "long" tells apart.
  std::string cyrillic;
  for (int i = 0; i < 150; ++i) cyrillic += "ж";
  Value params{{"long", cyrillic},       {"_private", "x"},   {"nested", {{"a", 1}}}, {"list", {1, 2}},
               {"flag", true},           {"bad name", "x"},   {"none", nullptr},      {"ok", 1.5}};
  // Adds p100 to p129. With long, flag and ok that makes 33 parameters that would be acceptable by
  // themselves, enough to run into the limit of 25.
  for (int i = 0; i < 30; ++i) params["p" + std::to_string(100 + i)] = i;
  std::string problem;
  // A dot is not allowed in an event name; the reason goes to the optional problem string. The two
  // refusals after it are a name the service reserves for itself and a name of 41 characters, one
  // over the limit of 40.
  EXPECT_FALSE(client.logEvent("sdk_a.b", Value::object(), &problem));
  EXPECT_FALSE(problem.empty());
  EXPECT_FALSE(client.logEvent("first_open", Value::object()));
  EXPECT_FALSE(client.logEvent(std::string(41, 'a'), Value::object()));
  // Longer than a user property value may be: the 50 characters go out cut to 36.
  client.setUserProperty("device_id", std::string(50, 'd'));
  ASSERT_TRUE(client.logEvent("sdk_limits", params));
  ASSERT_TRUE(client.waitIdle(std::chrono::seconds(20)));

  // One event in total shows that the three refused names were not queued behind the accepted one.
  // It is an ASSERT because the next line reads element 0.
  ASSERT_EQ(emulator_.firebaseAnalytics().events().size(), 1u);
  const Value sent = emulator_.firebaseAnalytics().events()[0]["params"];
  EXPECT_EQ(sent.size(), 25u);
  EXPECT_EQ(sent["long"], cyrillic.substr(0, 200));  // 100 characters of two bytes each
  // A boolean is not left out like the nested values; true goes out as the number 1.
  EXPECT_EQ(sent["flag"], 1);
  for (const char* leftOut : {"_private", "nested", "list", "bad name", "none"}) EXPECT_FALSE(sent.contains(leftOut)) << leftOut;
  EXPECT_EQ(emulator_.firebaseAnalytics().requests()[0]["user_properties"]["device_id"]["value"], std::string(36, 'd'));
  EXPECT_THAT(emulator_.firebaseAnalytics().validationMessages(), IsEmpty());
}

TEST_F(SinkRulesTest, TheMeasurementEndpointsRefuseAnUnknownAppOrSecret) {
  platform::MeasurementClient client(platform::MeasurementOptions{
      serviceAddresses().firebaseAnalytics, emulator_.firebaseProject().appId, "wrong-secret", std::string(32, 'a')});
  // The client takes the event, and the secret is judged by the service. Its 403 counts as final,
  // so the event is dropped and the client goes idle instead of keeping it for another try.
  client.logEvent("sdk_a", Value::object());
  ASSERT_TRUE(client.waitIdle(std::chrono::seconds(20)));
  EXPECT_THAT(emulator_.firebaseAnalytics().events(), IsEmpty());
  EXPECT_TRUE(log_->contains("Firebase Analytics did not take 1 events (status 403), dropped"));
}

TEST_F(SinkRulesTest, FirebaseStaysOffWithoutItsSecretAndSaysSoOnce) {
  config_->values.erase("ZorvanFirebaseApiSecret");
  start();
  track("a");
  track("b");
  ASSERT_TRUE(settle());
  EXPECT_THAT(emulator_.firebaseAnalytics().requests(), IsEmpty());
  int said = 0;
  // The comparison gives 0 or 1, so the sum counts matching lines. Two events were tracked, so a
  // message written per event would make it 2.
  for (const auto& line : log_->lines()) said += line.find("Firebase Analytics is off") != std::string::npos;
  EXPECT_EQ(said, 1);
  EXPECT_THAT(tiktokNames(), ElementsAre("a", "b"));  // the others go on
}

// The event map as configured, and what Adjust does with it.
struct MapCase {
  const char* name;
  // Without a value the setting is erased; a text is stored as it stands, malformed or not.
  std::optional<std::string> map;
  // Pieces of log lines that have to appear; lines beyond these do not fail the case.
  std::vector<const char*> logged;
  // Whether the mapped event and the attribution get through; the two go together in this test.
  bool sends;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second testing::Test
// base beside the one WireFixture already has.
class AdjustEventMapTest : public WireFixture, public ::testing::WithParamInterface<MapCase> {};

TEST_P(AdjustEventMapTest, OnlyAWellFormedMapSendsEventsAndTakesAttributions) {
  // The map has to be in place before initialize, because the sink reads it at the start.
  if (GetParam().map) {
    config_->values["ZorvanAdjustEventMap"] = *GetParam().map;
  } else {
    config_->values.erase("ZorvanAdjustEventMap");
  }
  // Atomic, so the count holds whichever thread the client calls back on.
  std::atomic<int> attributions{0};
  adjustSink()->initialize([&](const std::optional<Value>&) { ++attributions; });
  adjustSink()->trackEvent("level-up", Value{{"level", 1}});
  // In the Valid case this name is missing from the map, which brings out the skip line in the
  // log.
  adjustSink()->trackEvent("other", std::nullopt);
  ASSERT_TRUE(adjustSink()->client()->waitIdle(std::chrono::seconds(20)));

  for (const char* line : GetParam().logged) EXPECT_TRUE(log_->contains(line)) << line;
  if (GetParam().sends) {
    EXPECT_THAT(adjustTokens(), ElementsAre("lvl001"));
    EXPECT_TRUE(log_->contains("adjust event: other skip!"));
    EXPECT_TRUE(log_->contains("adjust level-up tracking succeeded"));
    EXPECT_EQ(attributions.load(), 1);
  } else {
    EXPECT_THAT(adjustTokens(), IsEmpty());
    EXPECT_EQ(attributions.load(), 0);  // dropped without a map
  }
}

// NumbersAsTokens has a good entry for level-up beside a numeric token: one bad token spoils the
// whole map, so not even lvl001 goes out. InvalidJson expects two lines, the parser's complaint
// and the general one. The lambda turns each case's name into part of the test name, so names have
// to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Maps, AdjustEventMapTest,
    ::testing::Values(MapCase{"Valid", R"({"level-up":"lvl001"})", {}, true},
                      MapCase{"NumbersAsTokens", R"({"level-up":"lvl001","other":7})", {"adjust read json error"}, false},
                      MapCase{"Array", R"(["level-up","lvl001"])", {"adjust read json error"}, false},
                      MapCase{"InvalidJson", R"({"level-up":)", {"reading json error:", "adjust read json error"}, false},
                      MapCase{"Missing", std::nullopt, {"adjust get event map error"}, false}),
    [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.name); });

TEST_F(SinkRulesTest, AdjustOffOrWithoutATokenSendsNothing) {
  config_->values["ZorvanAdjustTrackEnabled"] = false;
  adjustSink()->initialize(nullptr);
  adjustSink()->trackEvent("level-up", std::nullopt);
  EXPECT_TRUE(log_->contains("adjust disabled"));

  // With tracking switched off there is still a client to wait for; it is the event that is held
  // back.
  ASSERT_TRUE(adjustSink()->client()->waitIdle(std::chrono::seconds(20)));
  EXPECT_THAT(adjustTokens(), IsEmpty());  // the client started, the event stayed home
  // The first half has already opened its session, so the second half is compared with this count
  // and not with zero.
  const auto sessions = emulator_.adjust().sessions().size();

  restart();
  config_->values["ZorvanAdjustTrackEnabled"] = true;
  // Without the app token no client is made at all. There is nothing to wait for then, so the log
  // line, the null client, the unchanged session count and the missing device id are checked
  // directly.
  config_->values.erase("ZorvanAdjustAppToken");
  adjustSink()->initialize(nullptr);
  adjustSink()->trackEvent("level-up", std::nullopt);
  EXPECT_TRUE(log_->contains("Adjust token error"));
  EXPECT_EQ(adjustSink()->client(), nullptr);
  EXPECT_EQ(emulator_.adjust().sessions().size(), sessions);
  EXPECT_EQ(adjustSink()->getAdid(), std::nullopt);
}

TEST_F(SinkRulesTest, PurchaseRevenueCurrencyAndTransactionIdFollowTheirRules) {
  struct Case {
    const char* name;
    Value values;
    double revenue;
    const char* currency;
    // Expected to be absent both when the order id is missing and when it is an empty text.
    std::optional<std::string> transactionId;
  };
  // Revenue may be a number or a text that is a number from its first character to its last: "
  // 0.99" and "0.99 EUR" both give 0.0. The currency loses surrounding blanks, so " RUB\t" gives
  // RUB, and falls back to USD when it is absent or not a text, as with 7. A numeric order id 77
  // becomes the text "77".
  const Case cases[] = {
      {"text", {{"af_revenue", "0.99"}, {"af_currency", "EUR"}, {"af_order_id", "77"}}, 0.99, "EUR", "77"},
      {"number", {{"af_revenue", 0.99}, {"af_order_id", 77}}, 0.99, "USD", "77"},
      {"integer", {{"af_revenue", 5}, {"af_currency", " RUB\t"}}, 5.0, "RUB", std::nullopt},
      {"leading blank", {{"af_revenue", " 0.99"}, {"af_order_id", ""}}, 0.0, "USD", std::nullopt},
      {"trailing text", {{"af_revenue", "0.99 EUR"}, {"af_currency", 7}}, 0.0, "USD", std::nullopt},
      {"absent", Value::object(), 0.0, "USD", std::nullopt},
  };
  adjustSink()->initialize(nullptr);
  for (const auto& c : cases) {
    auto event = adjustSink()->setupEvent(c.values, "sdk_purchase");
    ASSERT_TRUE(event) << c.name;
    EXPECT_EQ(event->eventToken(), kPurchaseToken) << c.name;
    // An unreadable revenue is expected as zero, not as a missing one: value_or(-1) would make an
    // event without revenue fail here.
    EXPECT_DOUBLE_EQ(event->revenue().value_or(-1), c.revenue) << c.name;
    EXPECT_EQ(event->currency(), c.currency) << c.name;
    EXPECT_EQ(event->transactionId(), c.transactionId) << c.name;
    // The purchase values become fields of the event itself and are not repeated as partner
    // parameters.
    EXPECT_TRUE(event->partnerParameters().empty()) << c.name;
  }
  // A name outside the event map gives no event, so callers have to expect null.
  EXPECT_EQ(adjustSink()->setupEvent(Value::object(), "unmapped"), nullptr);
}

TEST_F(SinkRulesTest, EventsThatWaitedForAFailedFirstSessionGoToTheOfflineBufferAndReachAdjustOnce) {
  // The setting holds JSON text, hence dump(). "other" gets a token too, so that the second launch
  // sends Adjust two events whose order can be checked.
  config_->values["ZorvanAdjustEventMap"] = Value{{"level-up", kLevelToken}, {"other", "oth001"}}.dump();
  restart();
  // The service fails every session of this run: it never knows the device.
  emulator_.setFault("/adjust/s2s/session", emulator::Fault::answer(503, "{}"));
  start();
  track("level-up", Value{{"n", 1}});
  // The clock is not advanced between track and this reading, so it stands for the moment the
  // event was tracked.
  const double tracked = clock_->secondsSince1970();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(log_->contains("Zorvan error: Adjust session not tracked (status 503); 1 events that waited for it are "
                             "handed back"));
  EXPECT_THAT(adjustTokens(), IsEmpty());
  // The other sinks took it; it waits on disk for Adjust alone.
  EXPECT_THAT(firebaseNames(), ElementsAre("sdk_level_up"));
  const auto row = platform::standardUserDefaults()->object("analytics_buffer/level-up");
  ASSERT_TRUE(row);
  // The mark limits the later delivery to Adjust. Without it Firebase and TikTok, which already
  // have the event, would get it a second time.
  EXPECT_EQ((*row)["only"], "adjust");
  EXPECT_EQ((*row)["tracked_at"], tracked);

  // The game is killed; the next launch's session is taken, and the next event brings it along.
  emulator_.clearFaults();
  restart();
  // Puts a minute between tracking and sending, so that the creation time checked below can tell
  // the original moment from the moment of the resend.
  clock_->advance(std::chrono::minutes(1));
  start();
  track("other");
  ASSERT_TRUE(settle());
  ASSERT_TRUE(waitForMonitoring(2));
  // The buffered event goes ahead of the new one that brought it along. An ASSERT, because
  // events[0] is read next.
  ASSERT_THAT(adjustTokens(), ElementsAre(kLevelToken, "oth001"));
  const auto events = emulator_.adjust().events();
  EXPECT_EQ(events[0]["partner_params"]["n"], "1");
  // Adjust gets the time as text in whole seconds, so the fraction of the tracked time is cut off
  // before comparing.
  EXPECT_EQ(events[0]["created_at_unix"], std::to_string(static_cast<std::int64_t>(tracked)));
  // Every other sink has it once.
  EXPECT_THAT(firebaseNames(), ElementsAre("sdk_level_up", "sdk_other"));
  EXPECT_THAT(tiktokNames(), ElementsAre("level-up", "other"));
  EXPECT_THAT(monitoredNames(), ::testing::UnorderedElementsAre("level-up", "other"));
  // The row has to leave the disk once the event is delivered, or a further launch would send it
  // again.
  EXPECT_FALSE(platform::standardUserDefaults()->object("analytics_buffer/level-up"));
}

TEST_F(SinkRulesTest, EventsWaitingForASessionWhenTheGameEndsGoToTheOfflineBuffer) {
  // The first launch's session is slow to answer: the event waits for it as the game ends.
  auto slow = emulator::Fault::delayed(std::chrono::seconds(2));
  // One slow answer only, so that the session of the next launch is answered normally.
  slow.times = 1;
  emulator_.setFault("/adjust/s2s/session", slow);
  analytics()->initialize(true, nullptr);
  track("level-up", Value{{"n", 1}});
  // One second is shorter than the two the session takes to answer, so the event cannot leave by
  // being sent in that time; it has to be written to the buffer.
  ASSERT_TRUE(analytics()->keepQueuedEventsForNextLaunch(std::chrono::seconds(1)));
  const auto row = platform::standardUserDefaults()->object("analytics_buffer/level-up");
  ASSERT_TRUE(row);
  EXPECT_EQ((*row)["only"], "adjust");
  // Lets the late session answer arrive. The event now belongs to the buffer, and sending it from
  // this run as well would deliver it twice.
  ASSERT_TRUE(settle());
  EXPECT_THAT(adjustTokens(), IsEmpty());

  // The next launch sends it, once.
  restart();
  start();
  // This name has no Adjust token, so it triggers the delivery of the buffer without adding a
  // token of its own to the list below.
  track("sdk_online");
  ASSERT_TRUE(settle());
  ASSERT_THAT(adjustTokens(), ElementsAre(kLevelToken));
  EXPECT_EQ(emulator_.adjust().events()[0]["partner_params"]["n"], "1");
  EXPECT_THAT(firebaseNames(), ElementsAre("sdk_level_up", "sdk_online"));
}

TEST_F(SinkRulesTest, TheAttributionArrivesAfterTheServiceAsksToWaitAndReachesTheGameOnce) {
  emulator_.adjust().setAttribution(Value{{"tracker_token", "t0k3n1"},
                                          {"tracker_name", "Paid::winter::group::banner"},
                                          {"network", "Paid"},
                                          {"campaign", "winter"},
                                          {"adgroup", "group"},
                                          {"creative", "banner"},
                                          {"click_label", "cl"}},
                                    2, 5);
  auto game = std::make_shared<testing::RecordingDelegate>(timeline_);
  setGame(game);
  start();
  ASSERT_TRUE(settle());
  // The client goes on asking until the attribution comes, three asks in this launch, and settle
  // covers that whole exchange.
  EXPECT_EQ(emulator_.adjust().attributionAsks(), 3);
  const auto heard = timeline_->withPrefix("game.zorvanOnGetAnalyticsWithConversionData");
  ASSERT_EQ(heard.size(), 1u);
  // The game hears the service's fields under other names, such as trackerToken for tracker_token
  // and clickLabel for click_label, with the device id added.
  const Value expected{{"adid", *adjustSink()->getAdid()}, {"trackerToken", "t0k3n1"},
                       {"trackerName", "Paid::winter::group::banner"}, {"network", "Paid"},
                       {"campaign", "winter"}, {"adgroup", "group"}, {"creative", "banner"}, {"clickLabel", "cl"}};
  EXPECT_EQ(heard[0], "game.zorvanOnGetAnalyticsWithConversionData " + expected.dump());
  ASSERT_TRUE(waitForMonitoring(1));
  // The attribution also leads to a monitoring event named install that carries the campaign,
  // though the test tracks nothing itself.
  EXPECT_THAT(monitoredNames(), ElementsAre("install"));
  EXPECT_EQ(monitoredEvent("install")["campaign"], "winter");

  // The next launch asks again and hears the same attribution; the game does not.
  restart();
  start();
  ASSERT_TRUE(settle());
  // The timeline spans both launches, so a size that is still 1 means the second one added
  // nothing.
  EXPECT_EQ(timeline_->withPrefix("game.zorvanOnGetAnalyticsWithConversionData").size(), 1u);
}

TEST_F(SinkRulesTest, TiktokFollowsItsSwitchAtEachEventAndIdentifiesThePlayer) {
  // Initialised while switched off, the sink still sets itself up. That is why turning the switch
  // on later takes effect without another initialize.
  config_->values["ZorvanTiktokEnabled"] = false;
  tiktokSink()->initialize();
  EXPECT_TRUE(log_->contains(std::string("Tiktok - ") + platform::TiktokClient::kVersion + " initialize!!!"));
  tiktokSink()->trackEvent("off", std::nullopt);
  config_->values["ZorvanTiktokEnabled"] = true;  // as a downloaded parameter set would turn it on
  tiktokSink()->setDisplayName("Mira");           // before the user game id: no external id
  tiktokSink()->trackEvent("anonymous", std::nullopt);
  tiktokSink()->setUserGameId(42);
  tiktokSink()->setDisplayName("Mira");
  tiktokSink()->trackEvent("known", Value{{"purchase_token", "R"}, {"n", 1}});
  ASSERT_TRUE(tiktokSink()->client()->waitIdle(std::chrono::seconds(20)));

  // The event tracked while the switch was off is gone, not kept until the switch came on.
  EXPECT_THAT(tiktokNames(), ElementsAre("anonymous", "known"));
  EXPECT_FALSE(tiktokEvent("anonymous")["user"].contains("external_id"));
  // The id is hashed as decimal text, "42", and sent as a list with one element.
  EXPECT_EQ(tiktokEvent("known")["user"]["external_id"], Value::array({platform::sha256Hex("42")}));
  // The purchase token given with the event is taken out before sending; n stays.
  EXPECT_EQ(tiktokEvent("known")["properties"], (Value{{"n", 1}}));
}

TEST_F(SinkRulesTest, TiktokWithoutItsKeysIsNotConfiguredAndSendsNothing) {
  config_->values.erase("TiktokAppSecret");
  config_->values.erase("TiktokID");
  tiktokSink()->initialize();
  tiktokSink()->trackEvent("a", std::nullopt);
  EXPECT_TRUE(log_->contains("Tiktok not initialize!!!"));
  // Unlike the Adjust sink without its app token, this sink still has a client to wait for.
  EXPECT_TRUE(tiktokSink()->client()->waitIdle(std::chrono::seconds(20)));
  EXPECT_EQ(emulator_.tiktok().requestCount(), 0);
}

TEST(BatchPosterTest, WhatComesWhileARequestIsOutGoesWithTheNextUpToTheBatchSize) {
  auto http = std::make_shared<platform::RecordingHttpClient>();
  std::vector<std::size_t> sizes;
  // Batches of up to 3 items, and room for 100 waiting ones, so the bound plays no part in this
  // test.
  auto poster = std::make_shared<platform::BatchPoster>(
      platform::BatchPoster::Options{"test", 3, 100},
      [](const platform::BatchPoster::Items& items) {
        platform::HttpRequest request;
        // The body is the batch as a JSON array, which lets the test parse it back and check the
        // order of the items.
        request.body = Value(items).dump();
        return request;
      },
      [&](const platform::BatchPoster::Items& items, const platform::HttpResult&) {
        sizes.push_back(items.size());
        return platform::BatchPoster::Outcome::done();
      },
      // Items of another user start a request of their own.
      [](const Value& first, const Value& next) { return first["user"] == next["user"]; }, http);
  poster->post(Value{{"user", 1}, {"i", 0}});
  for (int i = 1; i <= 5; ++i) poster->post(Value{{"user", 1}, {"i", i}});
  poster->post(Value{{"user", 2}, {"i", 6}});
  ASSERT_EQ(http->pendingIds().size(), 1u);  // one request at a time
  while (!http->pendingIds().empty()) http->answer(http->pendingIds().front(), platform::HttpResponse{204, {}, {}, ""});
  EXPECT_TRUE(poster->waitIdle(std::chrono::seconds(5)));
  // Item 0 leaves alone because nothing was out yet. Items 1, 2 and 3 fill a batch; 4 and 5 go
  // together and stop there, because 6 belongs to another user and needs its own request.
  EXPECT_THAT(sizes, ElementsAre(1u, 3u, 2u, 1u));
  std::vector<int> order;
  for (const auto& request : http->requests()) {
    for (const auto& item : Value::parse(*request.body)) order.push_back(item["i"].get<int>());
  }
  EXPECT_THAT(order, ElementsAre(0, 1, 2, 3, 4, 5, 6));
}

TEST(BatchPosterTest, BeyondItsBoundTheOldestWaitingItemsAreDropped) {
  auto log = std::make_shared<platform::CaptureLogSink>();
  // The log sink is set for the whole process, so the test takes its own out again at the end.
  platform::setLogSink(log);
  auto http = std::make_shared<platform::RecordingHttpClient>();
  // The options of the previous test turned round: batches of up to 100, but room for just 3
  // waiting items.
  auto poster = std::make_shared<platform::BatchPoster>(
      platform::BatchPoster::Options{"test", 100, 3},
      [](const platform::BatchPoster::Items& items) {
        platform::HttpRequest request;
        request.body = Value(items).dump();
        return request;
      },
      [](const platform::BatchPoster::Items&, const platform::HttpResult&) { return platform::BatchPoster::Outcome::done(); },
      nullptr, http);
  // Item 0 goes out at once and does not count against the bound. Of the waiting items 1 to 5 the
  // newest 3 stay, so 1 and 2 are dropped and the second request holds [3,4,5].
  for (int i = 0; i < 6; ++i) poster->post(i);
  while (!http->pendingIds().empty()) http->answer(http->pendingIds().front(), platform::HttpFailure{});
  ASSERT_EQ(http->requests().size(), 2u);
  EXPECT_EQ(*http->requests()[1].body, "[3,4,5]");
  EXPECT_TRUE(log->contains("test: 2 waiting events dropped"));
  platform::setLogSink(nullptr);
}

// Each answer in turn to the request at the head: what goes next, and the items in it.
TEST(BatchPosterTest, AFailureThatPassesSendsTheSameItemsAgainFirstAndARefusalDoesNot) {
  auto log = std::make_shared<platform::CaptureLogSink>();
  platform::setLogSink(log);
  auto http = std::make_shared<platform::RecordingHttpClient>();
  auto poster = std::make_shared<platform::BatchPoster>(
      platform::BatchPoster::Options{"test", 2, 100},
      [](const platform::BatchPoster::Items& items) {
        platform::HttpRequest request;
        request.body = Value(items).dump();
        return request;
      },
      [](const platform::BatchPoster::Items&, const platform::HttpResult& result) {
        return platform::BatchPoster::passingFailure(result);
      },
      nullptr, http);
  // Runs the main loop until a request is pending, because a repeat need not be out by the time
  // answer() returns. If none comes within ten seconds the result is empty, and the comparison
  // fails instead of hanging.
  auto nextRequest = [&]() -> std::optional<std::string> {
    const bool sent = platform::RunLoop::main().runUntil([&] { return !http->pendingIds().empty(); },
                                                         std::chrono::seconds(10));
    if (!sent) return std::nullopt;
    return *http->requests().back().body;
  };
  auto answer = [&](platform::HttpResult result) {
    const auto pending = http->pendingIds();
    // An ASSERT in a lambda leaves the lambda, not the test, and requires that it return nothing.
    ASSERT_FALSE(pending.empty());
    http->answer(pending.front(), std::move(result));
  };
  auto status = [](long code, platform::HttpHeaders headers = {}) {
    return platform::HttpResponse{code, std::nullopt, std::move(headers), ""};
  };
  poster->post(0);
  EXPECT_EQ(nextRequest(), "[0]");
  poster->post(1);
  // A rate limit with its wait (here none), a date already past, a dropped connection: the same
  // items again, with what came meanwhile.
  answer(status(429, {{"retry-after", "0"}}));
  // The batch size is 2, so the failed item 0 keeps its place at the front and item 1, posted
  // meanwhile, fills the second place.
  EXPECT_EQ(nextRequest(), "[0,1]");
  // Retry-After may be a number of seconds or a date, and its name is spelled in both cases across
  // these answers. A date in the past means no wait.
  answer(status(503, {{"Retry-After", "Thu, 01 Jan 2015 00:00:00 GMT"}}));
  EXPECT_EQ(nextRequest(), "[0,1]");
  answer(status(204));
  ASSERT_TRUE(poster->waitIdle(std::chrono::seconds(5)));

  // A refusal is final.
  poster->post(2);
  EXPECT_EQ(nextRequest(), "[2]");
  answer(status(400));
  ASSERT_TRUE(poster->waitIdle(std::chrono::seconds(5)));

  // A failure that never passes is given up after the last try.
  poster->post(3);
  // Each answer asks for a wait of 0 seconds, which keeps the repeated tries from slowing the test
  // down.
  for (std::size_t i = 0; i < platform::BatchPoster::kMaxTries; ++i) {
    ASSERT_EQ(nextRequest(), "[3]") << i;
    answer(status(500, {{"Retry-After", "0"}}));
  }
  ASSERT_TRUE(poster->waitIdle(std::chrono::seconds(5)));
  // Before item 3 there were four requests: [0], [0,1], [0,1] and [2].
  EXPECT_EQ(http->requests().size(), 4u + platform::BatchPoster::kMaxTries);
  EXPECT_TRUE(log->contains("test: 1 events not taken after 8 tries, dropped"));
  platform::setLogSink(nullptr);
}

}  // namespace
}  // namespace zorvan
