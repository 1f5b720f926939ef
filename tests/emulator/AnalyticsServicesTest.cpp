/*
 * Sends real HTTP requests to the emulated analytics services and checks both their answers and
 * what they recorded. The small helpers build on each other: session() and event() fill in
 * adjust(), which like collect() goes through post() to send(), and send() waits for the result.
 * Clocks are fixed in SetUp, so the time limits can be tested to the second through the stamps in
 * the requests. A status alone often does not tell whether something was taken, which is why the
 * tests also read the body and the emulator's own lists.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <string>
#include <vector>

#include "platform/http/HttpClient.h"
#include "platform/url/PercentEncoding.h"
#include "support/EmulatorFixture.h"

namespace zorvan {
namespace {

using emulator::AdjustService;
using emulator::FirebaseAnalyticsService;
using emulator::Json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// As a date this is 2027-01-15T08:00:00Z, which the expected text of the early-session refusal
// below relies on.
constexpr std::int64_t kNow = 1'800'000'000;  // the services' clock, in seconds
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kMicros = 1'000'000;
constexpr const char* kDevice = "6F9619FF-8B86-4011-B42D-00C04FC964FF";

struct Answer {
  // Stays 0, which is no HTTP status, when the request ended without a response.
  long status = 0;
  Json body;
};

// The outside services of analytics as their documentation has them, asked directly.
class AnalyticsServicesTest : public testing::EmulatorFixture {
 protected:
  void SetUp() override {
    EmulatorFixture::SetUp();
    // Both clocks stand still, and in different units: microseconds here, seconds for Adjust.
    // Tests therefore place sessions and events in time by the stamps they send, not by waiting.
    emulator_.firebaseAnalytics().setClock([] { return kNow * kMicros; });
    emulator_.adjust().setClock([] { return kNow; });
  }

  Answer send(platform::HttpRequest request) {
    std::promise<platform::HttpResult> done;
    // The callback may refer to the local promise because get() below blocks until the result is
    // set. It must not need this thread in order to run, or the wait would not end.
    client_->send(std::move(request), [&done](platform::HttpResult result) { done.set_value(std::move(result)); });
    auto result = done.get_future().get();
    const auto* response = std::get_if<platform::HttpResponse>(&result);
    if (!response) return {};
    // Parsing with exceptions off turns a body that is not JSON, such as the empty one of a 204,
    // into a discarded value, so tests can still check the status.
    return {response->status, Json::parse(response->body, nullptr, false)};
  }
  Answer post(const std::string& path, const std::string& body, platform::HttpHeaders headers) {
    platform::HttpRequest request;
    request.method = "POST";
    request.url = emulator_.baseUrl() + path;
    request.headers = std::move(headers);
    request.body = body;
    return send(std::move(request));
  }
  Answer collect(const std::string& path, const Json& body) {
    return post(path + "?firebase_app_id=" + platform::percentEncodeQueryComponent(emulator_.firebaseProject().appId) +
                    "&api_secret=" + FirebaseAnalyticsService::kApiSecret,
                body.dump(), {{"Content-Type", "application/json"}});
  }
  // Fields come out in the map's key order, for example a=1&b=2. Names are written as they are, so
  // they must not need encoding.
  static std::string form(const std::map<std::string, std::string>& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
      out += (out.empty() ? "" : "&") + name + "=" + platform::percentEncodeQueryComponent(value);
    }
    return out;
  }
  Answer adjust(const std::string& endpoint, std::map<std::string, std::string> fields,
                std::optional<std::string> bearer = std::nullopt) {
    // emplace leaves a field the caller has already set alone, so a test can override these
    // defaults.
    fields.emplace("s2s", "1");
    fields.emplace("app_token", AdjustService::kAppToken);
    fields.emplace("idfv", kDevice);
    fields.emplace("os_name", "ios");
    platform::HttpHeaders headers{{"Content-Type", "application/x-www-form-urlencoded"}};
    if (bearer) headers.emplace_back("Authorization", "Bearer " + *bearer);
    return post("/adjust/s2s/" + endpoint, form(fields), headers);
  }
  Answer session(std::int64_t at, std::optional<std::string> bearer = std::nullopt) {
    return adjust("session", {{"created_at_unix", std::to_string(at)}}, std::move(bearer));
  }
  Answer event(std::optional<std::string> bearer = std::nullopt) {
    return adjust("event", {{"event_token", "lvl001"}}, std::move(bearer));
  }
};

TEST_F(AnalyticsServicesTest, MeasurementRecordsEachEventAtItsOwnTimeAndDropsWhatIsBackDatedBeyond72Hours) {
  const std::int64_t now = kNow * kMicros;
  // The request's own time, five hours back, stands in for the event that has none, while the
  // other two lie an hour to either side of the 72-hour limit.
  const Json body{{"app_instance_id", std::string(32, 'a')},
                  {"timestamp_micros", now - 5 * kHour * kMicros},
                  {"events", Json::array({
                                 Json{{"name", "own_time"}, {"timestamp_micros", now - 71 * kHour * kMicros}},
                                 Json{{"name", "too_old"}, {"timestamp_micros", now - 73 * kHour * kMicros}},
                                 Json{{"name", "request_time"}},
                             })}};
  // The service answers 2xx to whatever arrives; what it drops it drops without a word.
  EXPECT_EQ(collect("/ga/mp/collect", body).status, 204);
  const auto events = emulator_.firebaseAnalytics().events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["name"], "own_time");
  EXPECT_EQ(events[0]["timestamp_micros"], now - 71 * kHour * kMicros);
  EXPECT_EQ(events[1]["name"], "request_time");
  EXPECT_EQ(events[1]["timestamp_micros"], now - 5 * kHour * kMicros);

  // Without any time an event is recorded when it came.
  emulator_.firebaseAnalytics().clear();
  collect("/ga/mp/collect", Json{{"app_instance_id", std::string(32, 'a')}, {"events", Json::array({{{"name", "now"}}})}});
  ASSERT_EQ(emulator_.firebaseAnalytics().events().size(), 1u);
  EXPECT_EQ(emulator_.firebaseAnalytics().events()[0]["timestamp_micros"], now);

  // The validating twin says why.
  const auto answer = collect("/ga/debug/mp/collect", body);
  ASSERT_EQ(answer.status, 200);
  ASSERT_EQ(answer.body["validationMessages"].size(), 1u);
  EXPECT_EQ(answer.body["validationMessages"][0]["fieldPath"], "events[1].timestamp_micros");
  EXPECT_EQ(answer.body["validationMessages"][0]["validationCode"], "VALUE_OUT_OF_BOUNDS");
}

TEST_F(AnalyticsServicesTest, AdjustTakesADevicesSessionOnlyThirtyMinutesAfterItsLastOne) {
  // No session, no device: its events are refused.
  EXPECT_EQ(event().status, 404);
  EXPECT_EQ(event().body["error"], "Event request failed (Device not found)");

  // A session taken is answered in the S2S form: no Adjust id.
  const auto first = session(kNow);
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.body, (Json{{"status", "OK"}}));
  EXPECT_EQ(event().status, 200);
  // An event that happened more than 58 days back is refused.
  const std::int64_t days58 = 58 * 24 * kHour;
  EXPECT_EQ(adjust("event", {{"event_token", "old001"}, {"created_at_unix", std::to_string(kNow - days58 - 1)}}).status, 400);
  EXPECT_EQ(adjust("event", {{"event_token", "old001"}, {"created_at_unix", std::to_string(kNow - days58)}}).status, 200);

  // Too soon: refused as the service was seen to, a 500 whose message names the interval.
  const auto early = session(kNow + 30 * 60 - 1);
  EXPECT_EQ(early.status, 500);
  EXPECT_FALSE(early.body.contains("error"));
  EXPECT_THAT(early.body["message"].get<std::string>(),
              HasSubstr("Session failed (Ignoring too frequent session. Last session: 2027-01-15T08:00:00.000Z+0000, "
                        "this session: 2027-01-15T08:29:59.000Z+0000, interval: 29m59s, min interval: 30m0s)"));
  // A refused session does not move the device's last one; the SDK's answer carries the id.
  emulator_.adjust().setSessionAnswerWithAdid(true);
  // Exactly 1800 seconds after the accepted session. Had the refused one counted as the last, the
  // gap would be 1 second and this one would fail too.
  const auto due = session(kNow + 30 * 60);
  ASSERT_EQ(due.status, 200);
  EXPECT_EQ(due.body["message"], "Session tracked");
  EXPECT_EQ(due.body["adid"].get<std::string>().size(), 32u);
  // Without a time of its own a session is at the time it came.
  EXPECT_EQ(adjust("session", {}).status, 500);

  EXPECT_EQ(emulator_.adjust().sessions().size(), 2u);
  EXPECT_EQ(emulator_.adjust().refusedSessions(), 2);
}

TEST_F(AnalyticsServicesTest, AdjustWithS2SSecurityOnRefusesSessionsAndEventsWithoutTheAppsToken) {
  // Makes the device known, which events need, and is one of the two sessions counted at the end.
  ASSERT_EQ(session(kNow).status, 200);  // before the security was switched on
  emulator_.adjust().setS2SSecurity("s2s-token-1");
  struct Case {
    const char* name;
    std::optional<std::string> bearer;
    long status;
    std::optional<std::string> error;
  };
  // Refusals here carry 202, a success status, so the error field in the body is what explains
  // them to the sender.
  const Case cases[] = {
      {"none", std::nullopt, 202, "Missing authentication token"},
      {"wrong", "s2s-token-2", 202, "Wrong authentication token"},
      {"right", "s2s-token-1", 200, std::nullopt},
  };
  std::int64_t at = kNow;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An hour between cases keeps the 30-minute rule out of the way, so the token decides the
    // outcome.
    at += kHour;
    for (const auto& answer : {session(at, c.bearer), event(c.bearer)}) {
      EXPECT_EQ(answer.status, c.status);
      if (c.error) {
        EXPECT_EQ(answer.body, (Json{{"error", *c.error}}));
      } else {
        EXPECT_FALSE(answer.body.contains("error")) << answer.body.dump();
      }
    }
  }
  EXPECT_EQ(emulator_.adjust().sessions().size(), 2u);
  EXPECT_EQ(emulator_.adjust().events().size(), 1u);

  emulator_.adjust().setS2SSecurity(std::nullopt);
  EXPECT_EQ(event().status, 200);
}

TEST_F(AnalyticsServicesTest, TiktokTakesTheStandardPurchasePropertiesOnlyInTheirTypes) {
  auto track = [&](const Json& properties) {
    const Json body{{"event_source", "app"},
                    {"event_source_id", emulator::TiktokService::kTiktokAppId},
                    {"data", Json::array({Json{{"event", "sdk_purchase"},
                                               {"event_time", kNow},
                                               {"app", {{"app_id", emulator::TiktokService::kAppId}}},
                                               {"properties", properties}}})}};
    return post("/tiktok/open_api/v1.3/event/track/", body.dump(),
                {{"Access-Token", emulator::TiktokService::kAccessToken}, {"Content-Type", "application/json"}});
  };
  const struct {
    Json properties;
    // 0 means taken and 40002 refused. A value sent as the string "4.99" is refused, and so is a
    // currency in lower case or with four letters; af_revenue passes as a string because it is not
    // one of the standard properties.
    std::int64_t code;
  } cases[] = {
      {{{"value", 4.99}, {"currency", "EUR"}}, 0},
      {{{"af_revenue", "4.99"}}, 0},
      {{{"value", "4.99"}, {"currency", "EUR"}}, 40002},
      {{{"value", 4.99}, {"currency", "eur"}}, 40002},
      {{{"value", 4.99}, {"currency", "EURO"}}, 40002},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.properties.dump());
    const auto answer = track(c.properties);
    EXPECT_EQ(answer.status, 200);  // refusals come inside a 200
    // The default of -1 keeps an answer without a code from passing as 0.
    EXPECT_EQ(answer.body.value("code", std::int64_t{-1}), c.code);
  }
  EXPECT_EQ(emulator_.tiktok().events().size(), 2u);
}

TEST_F(AnalyticsServicesTest, TiktokKeepsAnEventOnceWhateverTimesItsIdComes) {
  auto track = [&](const char* eventId) {
    const Json body{{"event_source", "app"},
                    {"event_source_id", emulator::TiktokService::kTiktokAppId},
                    {"data", Json::array({Json{{"event", "level-up"},
                                               {"event_time", kNow},
                                               {"event_id", eventId},
                                               {"app", {{"app_id", emulator::TiktokService::kAppId}}}}})}};
    return post("/tiktok/open_api/v1.3/event/track/", body.dump(),
                {{"Access-Token", emulator::TiktokService::kAccessToken}, {"Content-Type", "application/json"}});
  };
  // The repeat of e1 is answered with code 0 like the first, so the answer does not show that it
  // was dropped; three requests leave two events.
  for (const char* id : {"e1", "e1", "e2"}) EXPECT_EQ(track(id).body.value("code", std::int64_t{-1}), 0) << id;
  EXPECT_EQ(emulator_.tiktok().events().size(), 2u);
}

}  // namespace
}  // namespace zorvan
