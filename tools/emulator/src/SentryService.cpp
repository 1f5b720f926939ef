/*
 * Takes in Sentry envelopes over HTTP, checks them and keeps their headers and events for later
 * inspection. The route first authenticates the request and splits the body, then locks the mutex
 * for the clock, the rate limits and the stores, so an envelope turned away adds nothing to the
 * stored headers or events. An event under a limit in force is refused with 429 and counted; other
 * envelopes are stored, and their answer can still announce limits.
 */
#include "emulator/SentryService.h"

#include <algorithm>
#include <map>
#include <optional>

namespace zorvan::emulator {
namespace {

Response detail(int status, const std::string& text) {
  return Response::json(Json{{"detail", text}, {"causes", Json::array()}}, status);
}

// Cuts spaces only, not tabs. For "  a b " the first kept index is 2 and the last is 4, which
// gives 3 characters.
std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "Sentry a=1, b=2" as a map.
std::optional<std::map<std::string, std::string>> authFields(const std::string& header) {
  if (header.rfind("Sentry ", 0) != 0) return std::nullopt;
  std::map<std::string, std::string> fields;
  // 7 is the length of "Sentry ", where the first field begins.
  std::size_t start = 7;
  while (start <= header.size()) {
    auto end = header.find(',', start);
    const std::string item = trim(header.substr(start, end == std::string::npos ? std::string::npos : end - start));
    const auto eq = item.find('=');
    // An item without "=" spoils the whole header, even the empty one after a trailing comma:
    // "Sentry a=1," yields none. If a name comes twice, the later value stays.
    if (eq == std::string::npos) return std::nullopt;
    fields[item.substr(0, eq)] = item.substr(eq + 1);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return fields;
}

bool singleLineObject(const std::string& line, Json& out) {
  // With exceptions turned off, bad JSON comes back as a discarded value, which the next line
  // tests for.
  out = Json::parse(line, nullptr, false);
  return !out.is_discarded() && out.is_object();
}

// The data category of an envelope item, as the service counts it: an event is an "error" with or
// without an exception.
std::string categoryOf(const std::string& itemType) {
  if (itemType == "event") return "error";
  if (itemType == "sessions") return "session";
  if (itemType == "client_report") return "internal";
  return itemType;  // transaction, attachment, session, ...
}

bool covers(const SentryService::RateLimit& limit, const std::string& category) {
  // A limit that names no categories applies to all of them.
  return limit.categories.empty() ||
         std::find(limit.categories.begin(), limit.categories.end(), category) != limit.categories.end();
}

long long secondsLeft(std::chrono::steady_clock::time_point until, std::chrono::steady_clock::time_point now) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
  // Rounds up so that a client is not told to return too early: 1500 ms become 2 seconds and 2000
  // ms stay 2. The minimum of 1 covers a rest below one millisecond, which the cast cuts to 0.
  return std::max<long long>(1, (left + 999) / 1000);
}

// "<seconds>:<cat;cat>:<scope>[:<reason>]" for each limit, comma-separated.
std::string rateLimitsHeader(const std::vector<const SentryService::RateLimit*>& limits,
                             const std::vector<long long>& seconds) {
  std::string header;
  // Both vectors run in parallel: seconds[i] belongs to limits[i].
  for (std::size_t i = 0; i < limits.size(); ++i) {
    if (!header.empty()) header += ", ";
    std::string categories;
    for (const auto& category : limits[i]->categories) categories += (categories.empty() ? "" : ";") + category;
    // Two categories with 60 seconds left give "60:error;session:" and the scope; a limit on
    // everything leaves the middle empty, as in "60::".
    header += std::to_string(seconds[i]) + ":" + categories + ":" + limits[i]->scope;
    if (limits[i]->reason) header += ":" + *limits[i]->reason;
  }
  return header;
}

}  // namespace

// Drops the limits that have run out and points to the rest. The pointers lead into limits_, so
// the caller must hold mutex_ and leave limits_ alone while it uses them.
std::vector<const SentryService::Active*> SentryService::inForce(std::chrono::steady_clock::time_point now) {
  // A limit whose end equals now is already over.
  limits_.erase(std::remove_if(limits_.begin(), limits_.end(), [&](const Active& a) { return a.until <= now; }),
                limits_.end());
  std::vector<const Active*> active;
  // Taken by reference, as the address of a copy would be useless after its turn of the loop.
  for (const auto& a : limits_) active.push_back(&a);
  return active;
}

// Builds the 429 answer. Each limit's own headers setting decides where it shows up, so a client
// can be tested with either header, with both or with neither.
Response SentryService::refusal(const std::vector<const Active*>& limits, std::chrono::steady_clock::time_point now) const {
  Response answer = Response::json(Json{{"detail", "event dropped due to rate limiting"}, {"causes", Json::array()}}, 429);
  std::vector<const RateLimit*> told;
  std::vector<long long> seconds;
  long long longest = 0;
  for (const Active* a : limits) {
    if (a->limit.headers == LimitHeaders::both || a->limit.headers == LimitHeaders::rateLimitsOnly) {
      told.push_back(&a->limit);
      seconds.push_back(secondsLeft(a->until, now));
    }
    if (a->limit.headers == LimitHeaders::both || a->limit.headers == LimitHeaders::retryAfterOnly) {
      longest = std::max(longest, secondsLeft(a->until, now));
    }
  }
  // secondsLeft() gives at least 1, so 0 means that no limit asked for this header. With several
  // limits the longest wait counts.
  if (longest > 0) answer.headers.emplace_back("Retry-After", std::to_string(longest));
  if (!told.empty()) answer.headers.emplace_back("X-Sentry-Rate-Limits", rateLimitsHeader(told, seconds));
  return answer;
}

void SentryService::mount(Routes& routes) {
  routes.add("POST", "/sentry/api/([^/]+)/envelope/", [this](const Request& request) {
    if (request.captures.at(0) != kProjectId) return detail(404, "unknown project");
    std::optional<std::map<std::string, std::string>> auth;
    // The header goes before the query string: if it is present but malformed, the request fails
    // even with a good sentry_key in the query.
    if (auto header = request.header("X-Sentry-Auth")) {
      auth = authFields(*header);
      if (!auth) return detail(401, "bad X-Sentry-Auth header");
    } else if (auto key = request.queryItem("sentry_key")) {
      auth = std::map<std::string, std::string>{{"sentry_key", *key},
                                                {"sentry_version", request.queryItem("sentry_version").value_or("")}};
    }
    if (!auth) return detail(403, "missing authorization information");
    // operator[] adds a missing field as an empty string, so an absent version fails just like a
    // wrong one.
    if ((*auth)["sentry_version"] != "7") return detail(401, "unsupported protocol version");
    if ((*auth)["sentry_key"] != kPublicKey) return detail(403, "invalid api key");

    // Envelope: header line, then items of header line + payload (length bytes, or to the next "\n").
    const std::string& body = request.body;
    std::size_t at = body.find('\n');
    if (at == std::string::npos) return detail(400, "no envelope header");
    Json header;
    if (!singleLineObject(body.substr(0, at), header)) return detail(400, "the envelope header is no JSON object");
    ++at;
    std::optional<Json> event;
    // At the top of each turn, at stands on the first byte of an item header. A body that ends
    // after the envelope header has no items and is accepted.
    while (at < body.size()) {
      const auto lineEnd = body.find('\n', at);
      if (lineEnd == std::string::npos) return detail(400, "an item header without its payload");
      Json item;
      if (!singleLineObject(body.substr(at, lineEnd - at), item)) return detail(400, "an item header is no JSON object");
      at = lineEnd + 1;
      std::string payload;
      // A stated length lets the payload contain line breaks; without one, the payload ends at the
      // next line break or at the end of the body.
      if (item.contains("length")) {
        if (!item["length"].is_number_unsigned()) return detail(400, "the item length is no count");
        const auto length = item["length"].get<std::size_t>();
        if (at + length > body.size()) return detail(400, "the item is shorter than its length");
        payload = body.substr(at, length);
        at += length;
        // The line break after a payload of stated length may be missing only at the end of the
        // body.
        if (at < body.size()) {
          if (body[at] != '\n') return detail(400, "no line break after an item");
          ++at;
        }
      } else {
        const auto end = body.find('\n', at);
        payload = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? body.size() : end + 1;
      }
      if (item.value("type", "") != "event") continue;  // other kinds are kept and skipped
      if (event) return detail(400, "more than one event");
      Json parsed = Json::parse(payload, nullptr, false);
      if (parsed.is_discarded() || !parsed.is_object()) return detail(400, "the event is no JSON object");
      event = std::move(parsed);
    }
    if (event) {
      const std::string id = header.value("event_id", "");
      // The envelope header and the event must carry the same ID of 32 characters. An envelope
      // without an event needs none.
      if (id.size() != 32 || id != event->value("event_id", "")) return detail(400, "the event ids disagree");
      for (const char* field : {"timestamp", "platform"}) {
        if (!event->contains(field)) return detail(400, std::string("the event has no ") + field);
      }
    }
    // Locked only now, since the parsing above works on the request alone. The clock is read under
    // the lock because setClock() can replace it.
    std::lock_guard lock(mutex_);
    const auto now = clock_();
    auto limits = inForce(now);
    if (event) {
      // Only the event is held against the limits: one on "error" or on everything stops it, one
      // on "transaction" does not. An envelope without an event passes at any time.
      std::vector<const Active*> holding;
      for (const Active* a : limits) {
        if (covers(a->limit, categoryOf("event"))) holding.push_back(a);
      }
      if (!holding.empty()) {
        ++limitedRefusals_;
        return refusal(holding, now);
      }
    }
    headers_.push_back(header);
    if (event) events_.push_back(*event);
    Response answer = Response::json(Json{{"id", header.value("event_id", "")}});
    // The limits in force for other categories come with the answer too.
    std::vector<const RateLimit*> told;
    std::vector<long long> seconds;
    // A limit set to retryAfterOnly stays unmentioned here, as an accepted envelope gets no
    // Retry-After.
    for (const Active* a : limits) {
      if (a->limit.headers == LimitHeaders::both || a->limit.headers == LimitHeaders::rateLimitsOnly) {
        told.push_back(&a->limit);
        seconds.push_back(secondsLeft(a->until, now));
      }
    }
    if (!told.empty()) answer.headers.emplace_back("X-Sentry-Rate-Limits", rateLimitsHeader(told, seconds));
    return answer;
  });
}

// Adds to the limits already there instead of replacing them. The end is fixed now by clock_, so a
// test that sets its own clock should do so before this call.
void SentryService::limit(RateLimit limit) {
  std::lock_guard lock(mutex_);
  const auto until = clock_() + limit.duration;
  limits_.push_back(Active{std::move(limit), until});
}

void SentryService::setClock(Clock clock) {
  std::lock_guard lock(mutex_);
  clock_ = std::move(clock);
}

std::size_t SentryService::limitedRefusals() const {
  std::lock_guard lock(mutex_);
  return limitedRefusals_;
}

Json SentryService::settings(const std::string&) const { return Json::object(); }

std::string SentryService::dsn(const std::string& baseUrl, const std::string& key) {
  const auto schemeEnd = baseUrl.find("://");
  return baseUrl.substr(0, schemeEnd + 3) + key + "@" + baseUrl.substr(schemeEnd + 3) + "/sentry/" + kProjectId;
}

std::vector<Json> SentryService::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<Json> SentryService::envelopeHeaders() const {
  std::lock_guard lock(mutex_);
  return headers_;
}

// Also lifts the limits in force and resets the count of refusals, but keeps the clock.
void SentryService::clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
  headers_.clear();
  limits_.clear();
  limitedRefusals_ = 0;
}

}  // namespace zorvan::emulator
