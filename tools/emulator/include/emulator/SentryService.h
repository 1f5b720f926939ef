#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "emulator/Service.h"

namespace zorvan::emulator {

// Sentry's envelope endpoint ("<base>/sentry/api/<project>/envelope/") for one project with one
// public key: the key must come in X-Sentry-Auth (or the query) with sentry_version=7, and the
// envelope is parsed strictly (single-line JSON headers, item lengths, at most one event, the
// event id agreeing between envelope and event). Keeps every event it takes.
//
// Rate limits, as the service applies them: while a limit is on for a data category (an event
// counts as "error", with or without an exception; no categories means all),
// an envelope of that category is refused with 429 and the headers the limit was told to send,
// and its event is not kept. Envelopes of other categories are taken, their answer carrying
// X-Sentry-Rate-Limits with the limits in force. Time is the emulator's clock (steady by default;
// tests give it theirs).
class SentryService final : public Service {
 public:
  static constexpr const char* kProjectId = "42";
  static constexpr const char* kPublicKey = "0123456789abcdef0123456789abcdef";

  // Which headers a refusal carries: both (as the service sends them), one of the two, or none.
  enum class LimitHeaders { both, rateLimitsOnly, retryAfterOnly, none };
  struct RateLimit {
    std::chrono::seconds duration{60};
    std::vector<std::string> categories;  // empty: every category
    std::string scope = "project";
    std::optional<std::string> reason;
    LimitHeaders headers = LimitHeaders::both;
  };
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;

  // The DSN of the project on this emulator.
  static std::string dsn(const std::string& baseUrl, const std::string& key = kPublicKey);
  std::vector<Json> events() const;
  // The envelopes' headers, in the order they came.
  std::vector<Json> envelopeHeaders() const;
  // Clears the events, the limits and the count of refusals.
  void clear();

  // Puts a limit in force from now on.
  void limit(RateLimit limit);
  void setClock(Clock clock);
  // Envelopes refused by a limit in force so far (a client that honours the limits sends one per
  // category and limit, then waits).
  std::size_t limitedRefusals() const;

 private:
  struct Active {
    RateLimit limit;
    std::chrono::steady_clock::time_point until;
  };
  // Under the lock: the limits still in force, and whether one holds the category back.
  std::vector<const Active*> inForce(std::chrono::steady_clock::time_point now);
  Response refusal(const std::vector<const Active*>& limits, std::chrono::steady_clock::time_point now) const;

  mutable std::mutex mutex_;
  std::vector<Json> events_;
  std::vector<Json> headers_;
  std::vector<Active> limits_;
  Clock clock_ = [] { return std::chrono::steady_clock::now(); };
  std::size_t limitedRefusals_ = 0;
};

}  // namespace zorvan::emulator
