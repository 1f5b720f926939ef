/*
 * Checks how the emulator's Sentry service announces, applies and ends rate limits. Each case sets
 * one limit, posts an exception and a message as real envelopes, and compares the status, headers
 * and counters with the expected ones. Time comes from the fixture's clock, which SetUp hands to
 * the service, so a case moves past its limit by advancing that clock and never sleeps.
 */
#include <gtest/gtest.h>

#include <strings.h>

#include <future>

#include "platform/http/HttpClient.h"
#include "platform/sentry/SentryDsn.h"
#include "platform/sentry/SentryEnvelope.h"
#include "support/EmulatorFixture.h"

namespace zorvan {
namespace {

using Limit = emulator::SentryService::RateLimit;
using Headers = emulator::SentryService::LimitHeaders;

// The emulator's Sentry plays the service's rate limits: the envelopes of a limited category are
// refused with 429 and the headers that announce the limit, others are taken with the limits in
// force in their answer, and the limit ends when it said.
class SentryRateLimitTest : public testing::EmulatorFixture {
 protected:
  void SetUp() override {
    EmulatorFixture::SetUp();
    // The clock may count in another unit than steady_clock, hence the cast to the duration the
    // service works with.
    emulator_.sentry().setClock(
        [clock = clock_] { return std::chrono::time_point_cast<std::chrono::steady_clock::duration>(clock->now()); });
  }
  // Builds an event with a fresh id, holding either an exception or a log message, and posts it
  // the way a client would, with the URL and authorization header taken from the service's DSN.
  platform::HttpResponse post(bool withException) {
    Value event{{"event_id", platform::newSentryEventId()}, {"timestamp", 1.0}, {"platform", "native"}};
    if (withException) {
      event["exception"] = {{"values", {{{"type", "E"}, {"value", "v"}}}}};
    } else {
      event["logentry"] = {{"formatted", "m"}};
    }
    auto dsn = platform::SentryDsn::parse(emulator::SentryService::dsn(emulator_.baseUrl()));
    platform::HttpRequest request;
    request.method = "POST";
    request.url = dsn->envelopeUrl();
    request.headers = {{"X-Sentry-Auth", dsn->authHeader("test/1")}};
    request.body = platform::sentryEventEnvelope(event, "test", "1");
    std::promise<platform::HttpResult> answer;
    client_->send(std::move(request), [&](platform::HttpResult result) { answer.set_value(std::move(result)); });
    // Blocks this thread without pumping a run loop, so the client must be able to deliver the
    // result without one.
    auto result = answer.get_future().get();
    EXPECT_TRUE(std::holds_alternative<platform::HttpResponse>(result));
    // A failed request is recorded as a test failure, and an empty response is returned so that
    // the remaining cases still run.
    return std::holds_alternative<platform::HttpResponse>(result) ? std::get<platform::HttpResponse>(result)
                                                                 : platform::HttpResponse{};
  }
  // Header names are compared without regard to case, as HTTP requires. A missing header gives
  // nullopt, which lets the cases state "must be absent" as an expected value.
  static std::optional<std::string> header(const platform::HttpResponse& response, const std::string& name) {
    for (const auto& [key, value] : response.headers) {
      if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    }
    return std::nullopt;
  }
};

TEST_F(SentryRateLimitTest, ALimitRefusesItsCategoriesWithTheHeadersItWasToldToSendUntilItEnds) {
  // Every event is counted as an "error", a message as much as an exception: no event is "default".
  const struct {
    const char* name;
    // Holds the duration, categories, scope, reason and choice of headers. They appear in that
    // order in the header: 30 seconds, two categories, a scope and a reason give
    // "30:error;default:organization:quota_exceeded". An empty category list limits everything.
    Limit limit;
    std::optional<std::string> retryAfter;
    std::optional<std::string> rateLimits;
    bool eventsRefused;
  } cases[] = {
      {"errors, both headers", Limit{std::chrono::seconds(60), {"error"}, "project", std::nullopt, Headers::both}, "60",
       "60:error:project", true},
      {"two categories with a reason", Limit{std::chrono::seconds(30), {"error", "default"}, "organization", "quota_exceeded", Headers::rateLimitsOnly},
       std::nullopt, "30:error;default:organization:quota_exceeded", true},
      {"all, Retry-After alone", Limit{std::chrono::seconds(45), {}, "key", std::nullopt, Headers::retryAfterOnly}, "45",
       std::nullopt, true},
      {"all, no header", Limit{std::chrono::seconds(60), {}, "project", std::nullopt, Headers::none}, std::nullopt,
       std::nullopt, true},
      {"the default category only", Limit{std::chrono::seconds(60), {"default"}, "project", std::nullopt, Headers::both},
       "60", "60:default:project", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The counts below are exact for each case, so those of the case before must be gone.
    emulator_.sentry().clear();
    emulator_.sentry().limit(c.limit);
    for (bool withException : {true, false}) {
      SCOPED_TRACE(withException ? "an exception" : "a message");
      auto answer = post(withException);
      EXPECT_EQ(answer.status, c.eventsRefused ? 429 : 200);
      // Retry-After belongs to refusals only. With just "default" limited, the events are accepted
      // with 200 and no Retry-After, yet X-Sentry-Rate-Limits still carries "60:default:project".
      EXPECT_EQ(header(answer, "Retry-After"), c.eventsRefused ? c.retryAfter : std::nullopt);
      EXPECT_EQ(header(answer, "X-Sentry-Rate-Limits"), c.rateLimits);
    }
    EXPECT_EQ(emulator_.sentry().events().size(), c.eventsRefused ? 0u : 2u);
    EXPECT_EQ(emulator_.sentry().limitedRefusals(), c.eventsRefused ? 2u : 0u);

    // The time left is what the headers announce, and the limit ends with it.
    clock_->advance(c.limit.duration / 2);
    if (c.retryAfter && c.eventsRefused) {
      // The subtraction follows the integer division above: for 45 seconds the clock moved 22, so
      // 23 are left, where half of 45 would give 22.
      EXPECT_EQ(header(post(true), "Retry-After"), std::to_string(c.limit.duration.count() - c.limit.duration.count() / 2));
    }
    // Together with the first half this puts the clock well past the end, for 45 seconds at 67.
    clock_->advance(c.limit.duration);
    auto later = post(false);
    EXPECT_EQ(later.status, 200);
    EXPECT_EQ(header(later, "X-Sentry-Rate-Limits"), std::nullopt);
  }
}

}  // namespace
}  // namespace zorvan
