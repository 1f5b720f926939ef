/*
 * Runs the whole analytics pipeline against emulated services and checks what Firebase, Adjust,
 * TikTok and the monitoring service receive for the same tracked events. A test starts the
 * library, tracks events, waits with settle for the sinks and with waitForMonitoring for the
 * monitoring service, and then compares what the services recorded. A later launch, a time offline
 * and the passing of days are played with restart, network_ and clock_. The table-driven part lets
 * one service fail in one way and checks that the others still get their events.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include <zorvan/ZorvanProduct.h>
#include <zorvan/ZorvanPurchase.h>

#include "analytics/WireFixture.h"
#include "platform/crypto/Sha256.h"
#include "platform/firebase/MeasurementClient.h"
#include "platform/store/StoreTypes.h"

namespace zorvan {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using testing::WireFixture;

class SinksOverTheWireTest : public WireFixture {
 protected:
  // Adds a failure per finding with its full text, so a broken request shows what the service
  // objected to and the rest of the test still runs.
  void expectNoValidationFindings() {
    for (const auto& finding : emulator_.firebaseAnalytics().validationMessages()) ADD_FAILURE() << finding.dump();
  }
};

TEST_F(SinksOverTheWireTest, OneEventReachesEverySinkInTheFormItsApiExpects) {
  start();
  // Set before the event is tracked, so the number is already among the base properties, as the
  // text "42".
  analytics()->setUserGameId(42);
  tiktokSink()->setDisplayName("Mira");
  // Both user_id and from clash with names the library uses itself, to show whose value wins in
  // each service.
  track("level-up", Value{{"level", 3}, {"user_id", "game"}, {"from", "game"}});
  ASSERT_TRUE(settle());
  ASSERT_TRUE(waitForMonitoring(1));

  // The base properties of the moment, the attribution that came with the session included.
  const std::string adid = adjustSink()->getAdid().value_or("none");
  const Value base{{"sdk_version", "1.54.5"}, {"appsflyer_id", ""},   {"bundle_id", "com.tarvo.game"},
                   {"idfv", kDeviceId},       {"user_id", "42"},      {"adid", adid},
                   {"network", "Organic"},    {"trackerName", "Organic"}, {"trackerToken", "abc123"}};
  Value params = base;
  // The game's user_id is missing here on purpose: the base value "42" wins over "game". Its from
  // is kept for Firebase, Adjust and TikTok, while the monitoring service gets "sdk" in its place.
  params.update(Value{{"level", 3}, {"from", "game"}});

  // Firebase Analytics: the library's name, every property as a parameter, the user and the
  // installation in the request.
  const auto& requests = emulator_.firebaseAnalytics().requests();
  ASSERT_EQ(requests.size(), 1u);
  const Value& body = requests[0];
  EXPECT_EQ(body["app_instance_id"].get<std::string>().size(), 32u);
  EXPECT_EQ(body["user_id"], "42");
  EXPECT_EQ(body["user_properties"], (Value{{"device_id", {{"value", kDeviceId}}}, {"appsflyer_id", {{"value", ""}}}}));
  // The timestamp is in microseconds, so the clock's seconds are multiplied by a million and
  // rounded before the exact comparison.
  const Value tracked{{"name", "sdk_level_up"}, {"params", params},
                      {"timestamp_micros", std::llround(clock_->secondsSince1970() * 1e6)}};
  EXPECT_EQ(body["events"], Value::array({tracked}));
  EXPECT_FALSE(body.contains("timestamp_micros"));  // each event has its own
  expectNoValidationFindings();

  // Adjust: the mapped token, the device known by its session, the values as partner parameters.
  ASSERT_EQ(emulator_.adjust().sessions().size(), 1u);
  EXPECT_EQ(emulator_.adjust().sessions()[0]["session_count"], "1");
  const Value adjust = adjustEvent(kLevelToken);
  EXPECT_EQ(adjust["s2s"], "1");
  EXPECT_EQ(adjust["app_token"], emulator::AdjustService::kAppToken);
  EXPECT_EQ(adjust["idfv"], kDeviceId);
  EXPECT_EQ(adjust["environment"], "production");
  EXPECT_EQ(adjust["adid"], adid);
  Value partner = base;
  // Partner parameters are text, so the level is expected as "3" here and as the number 3 in the
  // other services.
  partner.update(Value{{"level", "3"}, {"from", "game"}});
  EXPECT_EQ(adjust["partner_params"], partner);
  // Revenue belongs to purchase events; an ordinary event must not carry the field.
  EXPECT_FALSE(adjust.contains("revenue"));

  // TikTok: the name unchanged, the properties, the app and the identified player, hashed.
  const Value tiktok = tiktokEvent("level-up");
  EXPECT_EQ(tiktok["event_source_id"], emulator::TiktokService::kTiktokAppId);
  EXPECT_EQ(tiktok["app"], (Value{{"app_id", emulator::TiktokService::kAppId}}));
  EXPECT_EQ(tiktok["user"], (Value{{"external_id", {platform::sha256Hex("42")}}, {"idfv", kDeviceId}}));
  EXPECT_EQ(tiktok["properties"], params);

  // The monitoring service: "from" is always the library's, the Adjust device id rides along.
  const Value monitored = monitoredEvent("level-up");
  EXPECT_EQ(monitored["from"], "sdk");
  EXPECT_EQ(monitored["user_id"], "42");
  EXPECT_EQ(monitored["adjust_id"], adid);
}

TEST_F(SinksOverTheWireTest, FirebaseEventsCarryTheAppInstanceIdTheGamesOwnFirebaseSdkGives) {
  // Mixes upper and lower case on purpose: an id of 32 hexadecimal digits is taken in either case
  // and passed on unchanged.
  const std::string given = "0123456789abcdef0123456789ABCDEF";
  const struct {
    const char* name;
    std::optional<std::string> configured;
    bool taken;
  } cases[] = {
      {"the game's id", given, true},
      {"no id", std::nullopt, false},
      {"not one: too short", given.substr(1), false},
      {"not one: no hexadecimal", std::string(32, 'g'), false},
  };
  for (const auto& c : cases) {
    // Adds the case's name to a failure message, since the four cases share the same lines.
    SCOPED_TRACE(c.name);
    if (c.configured) {
      config_->values[ZorvanAnalyticsFirebase::kAppInstanceIdKey] = *c.configured;
    } else {
      config_->values.erase(ZorvanAnalyticsFirebase::kAppInstanceIdKey);
    }
    start();
    track("level-up");
    ASSERT_TRUE(settle());
    const auto& requests = emulator_.firebaseAnalytics().requests();
    ASSERT_FALSE(requests.empty());
    const std::string sent = requests.back()["app_instance_id"];
    EXPECT_EQ(sent == given, c.taken);
    // The request carries an id of 32 characters in every case, also when the configured one is
    // missing or one character short.
    EXPECT_EQ(sent.size(), 32u);
    // Tears the fixture down and sets it up again by hand, so the next case starts with new
    // services and settings. Ending on SetUp matters: GoogleTest calls TearDown once more after
    // the test body.
    TearDown();
    SetUp();
  }
}

TEST_F(SinksOverTheWireTest, EventsOutsideTheAdjustMapReachTheOtherSinksOnly) {
  start();
  track("sdk_online");
  ASSERT_TRUE(settle());
  ASSERT_TRUE(waitForMonitoring(1));
  // The name already has the prefix, so Firebase gets it unchanged and not with a second one.
  EXPECT_THAT(firebaseNames(), ElementsAre("sdk_online"));
  EXPECT_THAT(tiktokNames(), ElementsAre("sdk_online"));
  EXPECT_THAT(adjustTokens(), IsEmpty());
  EXPECT_TRUE(log_->contains("adjust event: sdk_online skip!"));
}

TEST_F(SinksOverTheWireTest, AConfirmedPurchaseBecomesARevenueEventForAdjust) {
  start();
  // The price and the locale belong together: 4.99 under de_DE is what becomes the currency EUR
  // below.
  auto product = std::make_shared<ZorvanProduct>(std::make_shared<platform::store::Product>(
      platform::store::Product{"com.tarvo.game.gems", "Gems", "4.99", "de_DE"}));
  auto transaction = std::make_shared<platform::store::PaymentTransaction>();
  transaction->transactionIdentifier = "1000000123";
  transaction->payment.productIdentifier = "com.tarvo.game.gems";
  // 777 is the order id and ends up as Adjust's transaction id; the store's own identifier,
  // 1000000123, is sent as the receipt id.
  auto purchase = std::make_shared<ZorvanPurchase>(777, transaction);
  // The af_revenue given here contradicts the product's price to show which one wins. shop clashes
  // with nothing and is passed on.
  analytics()->commerceEvents(product, purchase, Value{{"af_revenue", "1000"}, {"shop", "main"}});
  ASSERT_TRUE(settle());
  ASSERT_TRUE(waitForMonitoring(1));

  const Value adjust = adjustEvent(kPurchaseToken);
  EXPECT_EQ(adjust["revenue"], "4.99");  // the commerce values win over the given ones
  EXPECT_EQ(adjust["currency"], "EUR");
  EXPECT_EQ(adjust["transaction_id"], "777");
  // Adjust gets the purchase as revenue, currency and transaction id alone, so not even shop
  // appears among partner parameters.
  EXPECT_FALSE(adjust.contains("partner_params"));
  const Value expected{{"af_receipt_id", "1000000123"}, {"af_order_id", "777"}, {"af_content_id", "com.tarvo.game.gems"},
                       {"af_revenue", "4.99"},          {"af_currency", "EUR"}, {"shop", "main"}};
  const Value params = firebaseEvent("sdk_purchase")["params"];
  // Compared key by key because the event also carries the base properties, which are not part of
  // this expectation.
  for (const auto& [key, value] : expected.items()) EXPECT_EQ(params[key], value) << key;
  EXPECT_EQ(tiktokEvent("sdk_purchase")["properties"]["af_revenue"], "4.99");
  // TikTok optimises on its standard properties: they go beside the library's own.
  EXPECT_EQ(tiktokEvent("sdk_purchase")["properties"]["value"], 4.99);
  EXPECT_EQ(tiktokEvent("sdk_purchase")["properties"]["currency"], "EUR");
  EXPECT_EQ(monitoredEvent("sdk_purchase")["af_order_id"], "777");
  expectNoValidationFindings();
}

TEST_F(SinksOverTheWireTest, TheReceiptReachesOnlyTheMonitoringService) {
  start();
  const std::string receipt(2048, 'R');
  // Exactly 100 characters, the longest receipt with which Firebase still sends the event, so this
  // one sits right at the edge.
  const std::string shortReceipt(100, 'S');
  // Both names get a token, so that Adjust receives both events and its requests can be searched
  // for receipts too.
  config_->values["ZorvanAdjustEventMap"] = Value{{"sdk_purchase_start", "pst001"}, {"purchase-start", "pst002"}}.dump();
  restart();  // the map is read at the start
  start();
  track("sdk_purchase_start", Value{{"purchase_token", receipt}, {"product", "gems"}});
  track("purchase-start", Value{{"purchase_token", shortReceipt}, {"product", "coins"}});
  ASSERT_TRUE(settle());
  ASSERT_TRUE(waitForMonitoring(2));

  // Firebase leaves out a purchase start with a receipt longer than 100 characters, and sends a
  // shorter one without it.
  EXPECT_THAT(firebaseNames(), ElementsAre("sdk_purchase_start"));
  // Both events have the same name in Firebase, since the hyphen becomes an underscore and the
  // prefix is added. The product tells that the one with the short receipt arrived.
  EXPECT_EQ(firebaseEvent("sdk_purchase_start")["params"]["product"], "coins");
  EXPECT_THAT(adjustTokens(), UnorderedElementsAre("pst001", "pst002"));
  EXPECT_THAT(tiktokNames(), UnorderedElementsAre("sdk_purchase_start", "purchase-start"));
  EXPECT_EQ(monitoredEvent("sdk_purchase_start")["purchase_token"], receipt);
  EXPECT_EQ(monitoredEvent("purchase-start")["purchase_token"], shortReceipt);

  // Goes through the requests of all services together, so a receipt that slips into an unexpected
  // one is found as well.
  for (const auto& request : emulator_.requests()) {
    // rfind with position 0 tests for a prefix. The monitoring service is meant to get the
    // receipt, so its requests are passed over.
    if (request.path.rfind("/monitoring/", 0) == 0) continue;
    // The long receipt is one repeated letter, so four of them in a row betray even a piece of it
    // cut short.
    EXPECT_EQ(request.target.find("RRRR"), std::string::npos) << request.path;
    EXPECT_EQ(request.body.find("RRRR"), std::string::npos) << request.path;
    EXPECT_EQ(request.body.find(shortReceipt), std::string::npos) << request.path;
  }
  // The log must not hold the receipts either, whichever part of the library wrote the line.
  for (const auto& line : log_->lines()) {
    EXPECT_EQ(line.find("RRRR"), std::string::npos) << line;
    EXPECT_EQ(line.find(shortReceipt), std::string::npos) << line;
  }
}

TEST_F(SinksOverTheWireTest, BufferedEventsSurviveARestartAndReachEverySink) {
  start();
  network_->online = false;
  track("a", Value{{"n", 1}});
  track("b");
  // The buffer keeps one entry per name, so this event replaces the first "a": what comes back
  // later is n = 2, and three events arrive in all, not four.
  track("a", Value{{"n", 2}});
  restart();
  network_->online = true;
  start();
  track("c");
  ASSERT_TRUE(settle());
  ASSERT_TRUE(waitForMonitoring(3)) << ::testing::PrintToString(monitoredNames());

  // The stored buffer comes back in name order; the event that brought it goes last.
  EXPECT_THAT(firebaseNames(), ElementsAre("sdk_a", "sdk_b", "sdk_c"));
  EXPECT_THAT(tiktokNames(), ElementsAre("a", "b", "c"));
  EXPECT_EQ(firebaseEvent("sdk_a")["params"]["n"], 2);
  EXPECT_EQ(tiktokEvent("a")["properties"]["n"], 2);
  EXPECT_THAT(monitoredNames(), UnorderedElementsAre("a", "b", "c"));
  expectNoValidationFindings();
}

TEST_F(SinksOverTheWireTest, BufferedEventsReachEverySinkAtTheTimeTheyWereTracked) {
  using std::chrono::hours;
  using std::chrono::minutes;
  // Each of the five names gets a token, so that what is missing at Adjust below is missing
  // because of its age and not because of the map.
  config_->values["ZorvanAdjustEventMap"] =
      Value{{"ancient", "anc001"}, {"oldest", "old001"}, {"middle", "mid001"}, {"latest", "lat001"}, {"now", "now001"}}
          .dump();
  restart();
  // The services take different units: Firebase microseconds, Adjust and TikTok whole seconds
  // rounded down.
  auto micros = [](double seconds) { return std::llround(seconds * 1e6); };
  auto whole = [](double seconds) { return static_cast<std::int64_t>(std::floor(seconds)); };
  start();
  network_->online = false;
  const double began = clock_->secondsSince1970();
  track("ancient");
  // Chosen to fall on both sides of the limits. This step is 1343 hours; with the next two, 2 and
  // 71, it makes 1416, or 59 days. Ten more minutes pass before sending, so ancient is then just
  // over 59 days old, oldest 73 hours and 10 minutes, middle 71 hours and 10 minutes, and latest
  // 10 minutes.
  clock_->advance(hours(59 * 24 - 73));
  const double oldest = clock_->secondsSince1970();
  track("oldest");
  clock_->advance(hours(2));
  track("middle");
  clock_->advance(hours(71));
  track("latest");
  restart();  // the times are kept with the buffer
  clock_->advance(minutes(10));
  network_->online = true;
  start();
  track("now");
  ASSERT_TRUE(settle());
  const double now = clock_->secondsSince1970();

  // Firebase takes 72 hours back at most: older events are dropped, said in the log.
  std::map<std::string, std::int64_t> times;
  // Collected by name, because this test is about the times and not about the order of arrival.
  for (const auto& event : emulator_.firebaseAnalytics().events()) times[event["name"]] = event["timestamp_micros"];
  EXPECT_EQ(times, (std::map<std::string, std::int64_t>{{"sdk_middle", micros(oldest + 2 * 3600)},
                                                        {"sdk_latest", micros(oldest + 73 * 3600)},
                                                        {"sdk_now", micros(now)}}));
  EXPECT_TRUE(log_->contains("Firebase Analytics: the event sdk_oldest was tracked more than 72 hours ago, older than "
                             "the service takes, dropped"));
  EXPECT_TRUE(log_->contains("Firebase Analytics: the event sdk_ancient was tracked more than 72 hours ago"));

  // Adjust takes 58 days back: each event at its own time, the older one dropped, said in the log.
  std::map<std::string, std::string> adjustTimes;
  // Adjust's events are known by their tokens, so the tokens serve as keys here.
  for (const auto& event : emulator_.adjust().events()) adjustTimes[event["event_token"]] = event["created_at_unix"];
  EXPECT_EQ(adjustTimes, (std::map<std::string, std::string>{{"old001", std::to_string(whole(oldest))},
                                                             {"mid001", std::to_string(whole(oldest + 2 * 3600))},
                                                             {"lat001", std::to_string(whole(oldest + 73 * 3600))},
                                                             {"now001", std::to_string(whole(now))}}));
  EXPECT_TRUE(log_->contains("Adjust: an event tracked 59 days ago is older than the service takes, dropped"));

  // TikTok names no limit: each event at its own time.
  std::map<std::string, std::int64_t> tiktokTimes;
  for (const auto& event : emulator_.tiktok().events()) tiktokTimes[event["event"]] = event["event_time"];
  // ancient appears here alone, as the other two services drop it for its age.
  EXPECT_EQ(tiktokTimes, (std::map<std::string, std::int64_t>{{"ancient", whole(began)},
                                                              {"oldest", whole(oldest)},
                                                              {"middle", whole(oldest + 2 * 3600)},
                                                              {"latest", whole(oldest + 73 * 3600)},
                                                              {"now", whole(now)}}));
  expectNoValidationFindings();
}

// One service failing once, in each way it can, leaves the other three as they were. A failure
// that passes (no answer, 5xx, 429, TikTok's rate limit) sends the event again: it arrives once,
// before the next one. A refusal is final: the event is logged and dropped, not sent again.
struct SinkFailure {
  const char* name;
  // Where the fault is set. Its first part also tells the test which sink is the failing one.
  const char* path;
  emulator::Fault fault;
  bool passes;
  // A piece of the log line. Where the connection drops no status is known, so the text stops
  // before that part.
  const char* logged;
};

// Changes its own copy and returns it. Without the limit the repeated request would meet the same
// fault again and the event would not arrive.
emulator::Fault once(emulator::Fault fault) {
  fault.times = 1;
  return fault;
}

class SinkFailureTest : public WireFixture, public ::testing::WithParamInterface<SinkFailure> {};

TEST_P(SinkFailureTest, ArrivesOnceWhenTheFailurePassesAndLeavesTheOtherSinksUntouched) {
  config_->values["ZorvanAdjustEventMap"] = Value{{"first", "fst001"}, {"second", "snd001"}}.dump();
  restart();
  start();
  ASSERT_TRUE(settle());  // the Adjust session is in place
  emulator_.setFault(GetParam().path, GetParam().fault);
  track("first");
  track("second");
  ASSERT_TRUE(settle());
  ASSERT_TRUE(waitForMonitoring(2));

  const std::string path = GetParam().path;
  using Names = std::vector<std::string>;
  // The prefix of the path picks the failing sink. When its failure is final it keeps just the
  // second event, the last in the list; in the other cases both are expected in order. For
  // FirebaseRefusal that leaves sdk_second at Firebase and both events at Adjust and TikTok.
  auto expected = [&](const char* failing, Names all) {
    return path.rfind(failing, 0) == 0 && !GetParam().passes ? Names{all.back()} : all;
  };
  EXPECT_EQ(firebaseNames(), expected("/ga/", {"sdk_first", "sdk_second"}));
  EXPECT_EQ(adjustTokens(), expected("/adjust/", {"fst001", "snd001"}));
  EXPECT_EQ(tiktokNames(), expected("/tiktok/", {"first", "second"}));
  // No case in the table touches the monitoring service, so it has both events whatever the others
  // did.
  EXPECT_THAT(monitoredNames(), UnorderedElementsAre("first", "second"));
  EXPECT_TRUE(log_->contains(GetParam().logged)) << GetParam().logged;
}

constexpr const char* kTiktokPath = "/tiktok/open_api/v1.3/event/track/";

// TikTok reports errors inside an answer with status 200, so the code in the body decides: 40100
// is tried again, 40002 is final. Adjust's error text is likewise read from the body into the log
// line. The x in some raw strings is needed because their text contains a closing bracket followed
// by a quote, which would otherwise end the literal.
INSTANTIATE_TEST_SUITE_P(
    Failures, SinkFailureTest,
    ::testing::Values(
        SinkFailure{"FirebaseServerError", "/ga/mp/collect", once(emulator::Fault::answer(500, "{}")), true,
                    "Firebase Analytics did not take 1 events (status 500), sent again later"},
        SinkFailure{"FirebaseDroppedConnection", "/ga/mp/collect", once(emulator::Fault::droppedConnection()), true,
                    "Firebase Analytics did not take 1 events"},
        SinkFailure{"FirebaseRefusal", "/ga/mp/collect", once(emulator::Fault::answer(400, "{}")), false,
                    "Firebase Analytics did not take 1 events (status 400), dropped"},
        SinkFailure{"AdjustRefusal", "/adjust/s2s/event",
                    once(emulator::Fault::answer(403, R"x({"error":"Event request failed (Tracking disabled)"})x")), false,
                    "Adjust refused an event (status 403: Event request failed (Tracking disabled))"},
        SinkFailure{"AdjustServerError", "/adjust/s2s/event",
                    once(emulator::Fault::answer(500, R"x({"error":"Event request failed (Internal error)"})x")), true,
                    "Adjust did not take an event (status 500: Event request failed (Internal error)), sent again later"},
        SinkFailure{"AdjustDroppedConnection", "/adjust/s2s/event", once(emulator::Fault::droppedConnection()), true,
                    "Adjust did not take an event"},
        SinkFailure{"TiktokRateLimit", kTiktokPath,
                    once(emulator::Fault::answer(200, R"({"code":40100,"message":"Too many requests","data":{}})")), true,
                    "TikTok did not take 1 events (status 200, code 40100: Too many requests), sent again later"},
        SinkFailure{"TiktokTooManyRequests", kTiktokPath, once(emulator::Fault::answer(429, "{}")), true,
                    "TikTok did not take 1 events (status 429), sent again later"},
        SinkFailure{"TiktokDroppedConnection", kTiktokPath, once(emulator::Fault::droppedConnection()), true,
                    "TikTok did not take 1 events"},
        // The service took them; the answer was lost, and the events' ids keep them from counting twice.
        SinkFailure{"TiktokAnswerLost", kTiktokPath,
                    once(emulator::Fault::afterService(emulator::Fault::droppedConnection())), true,
                    "TikTok did not take 1 events"},
        SinkFailure{"TiktokRefusal", kTiktokPath,
                    once(emulator::Fault::answer(200, R"({"code":40002,"message":"Invalid parameters","data":{}})")), false,
                    "TikTok did not take 1 events (status 200, code 40002: Invalid parameters), dropped"}),
    [](const ::testing::TestParamInfo<SinkFailure>& info) { return std::string(info.param.name); });

TEST_F(SinksOverTheWireTest, ABurstArrivesWholeAndInOrderWithinTheRequestLimits) {
  start();
  // All 40 events have the same name. Sent online they stay separate, unlike events in the offline
  // buffer, and i tells them apart.
  for (int i = 0; i < 40; ++i) analytics()->trackEvent("burst", Value{{"i", i}});
  ASSERT_TRUE(settle());
  ASSERT_TRUE(waitForMonitoring(40));
  EXPECT_EQ(emulator_.firebaseAnalytics().events().size(), 40u);
  EXPECT_EQ(emulator_.tiktok().events().size(), 40u);
  // 40 events cannot fit in one Firebase request, which takes 25 at most, so at least two are
  // needed.
  for (const auto& request : emulator_.firebaseAnalytics().requests()) EXPECT_LE(request["events"].size(), 25u);
  // Within each service the order of the events is kept.
  std::vector<int> order;
  for (const auto& event : emulator_.tiktok().events()) order.push_back(event["properties"]["i"].get<int>());
  // i rises in the order of tracking, so a sorted list means that TikTok got the events in that
  // order.
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  expectNoValidationFindings();
}

}  // namespace
}  // namespace zorvan
