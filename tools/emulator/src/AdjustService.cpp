/*
 * Plays an attribution service from in-memory books: a session registers a device under its idfv
 * and gives it an adid, and attribution asks and events are accepted just for devices registered
 * that way. Each route runs its checks in a fixed order and the first failure decides the status
 * and message. The handlers and the test-side methods share their state under mutex_; now() and
 * securityRefusal() read it without locking, so they must be called with the mutex held.
 */
#include "emulator/AdjustService.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <optional>

#include "RandomToken.h"

namespace zorvan::emulator {
namespace {

Response failure(int status, const std::string& message) {
  return Response::json(Json{{"error", "Event request failed (" + message + ")"}}, status);
}

// The fields of a form body or query as the service keeps them: an object of decoded texts.
Json formObject(const std::string& form) {
  Json out = Json::object();
  for (auto& [name, value] : formFields(form)) out[name] = std::move(value);
  return out;
}

// A missing field and an empty one both read as "". The value must be a text, since the JSON
// library throws on a type mismatch.
std::string field(const Json& form, const char* name) { return form.value(name, ""); }

// Digits alone are accepted, so a sign, space or decimal point gives none. The limit of 18 digits
// keeps std::stoll from overflowing: the largest value, 999999999999999999, fits in 64 bits.
std::optional<std::int64_t> integer(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return std::stoll(text);
}

// As the service writes its times: 2024-07-09T01:31:14.000Z+0000.
std::string serviceTime(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // The reentrant form fills a local struct, so concurrent requests don't share a buffer.
  gmtime_r(&time, &parts);
  char text[40] = {};
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z+0000", &parts);
  return text;
}

// A duration as the service writes it: 59s, 5m0s, 1h2m3s.
std::string serviceDuration(std::int64_t seconds) {
  std::string out;
  if (seconds >= 3600) out += std::to_string(seconds / 3600) + "h";
  // The test is on the whole duration, so zero minutes still appear after hours: 3605 gives 1h,
  // then 3605 % 3600 / 60 = 0m, then 5s, "1h0m5s".
  if (seconds >= 60) out += std::to_string(seconds % 3600 / 60) + "m";
  return out + std::to_string(seconds % 60) + "s";
}

}  // namespace

std::int64_t AdjustService::now() const {
  if (nowSeconds_) return nowSeconds_();
  return static_cast<std::int64_t>(std::time(nullptr));
}

// None means the request may go on, either because no token is demanded or because it matches. The
// routes send a refusal with status 202, so a client has to read the body to notice it.
std::optional<Json> AdjustService::securityRefusal(const Request& request) const {
  if (!s2sToken_) return std::nullopt;
  auto token = request.bearerToken();
  if (!token) return Json{{"error", "Missing authentication token"}};
  if (*token != *s2sToken_) return Json{{"error", "Wrong authentication token"}};
  return std::nullopt;
}

void AdjustService::mount(Routes& routes) {
  routes.add("POST", "/adjust/s2s/session", [this](const Request& request) {
    Json form = formObject(request.body);
    std::lock_guard lock(mutex_);
    if (auto refusal = securityRefusal(request)) return Response::json(*refusal, 202);
    if (field(form, "s2s") != "1") return failure(400, "Bad event state");
    if (field(form, "app_token") != kAppToken) return failure(404, "App token not found");
    const std::string device = field(form, "idfv");
    if (device.empty()) return failure(400, "Device not found");
    if (field(form, "os_name").empty()) return failure(400, "Bad event state");
    // A missing or unreadable time counts as now.
    const std::int64_t time = integer(field(form, "created_at_unix")).value_or(now());
    // The distance is measured from the last accepted session, as a refused one does not move the
    // stored time. A session dated before the last one gives a negative distance and is refused
    // too; the message then shows the interval as 0s.
    if (auto last = lastSessionTimes_.find(device);
        last != lastSessionTimes_.end() && time - last->second < kSessionIntervalSeconds) {
      ++refusedSessions_;
      return Response::json(Json{{"message", "Session failed (Ignoring too frequent session. Last session: " +
                                                 serviceTime(last->second) + ", this session: " + serviceTime(time) +
                                                 ", interval: " + serviceDuration(std::max<std::int64_t>(time - last->second, 0)) +
                                                 ", min interval: " + serviceDuration(kSessionIntervalSeconds) + ")"}},
                            500);
    }
    sessions_.push_back(form);
    lastSessionTimes_[device] = time;
    // A device gets its adid at its first accepted session and keeps it, so later sessions answer
    // "Session tracked" with the same one.
    const bool install = !adids_.count(device);
    if (install) adids_[device] = randomToken(32);
    // The session and the adid are already stored, so a client that gets this short answer can
    // still learn its adid from the attribution route.
    if (!sessionAnswerWithAdid_) return Response::json(Json{{"status", "OK"}});
    return Response::json(Json{{"app_token", kAppToken},
                               {"adid", adids_[device]},
                               {"timestamp", serviceTime(time)},
                               {"message", install ? "Install tracked" : "Session tracked"}});
  });

  routes.add("GET", "/adjust/app/attribution", [this](const Request& request) {
    Json query = formObject(request.query);
    if (field(query, "app_token") != kAppToken) return failure(404, "App token not found");
    const std::string device = field(query, "idfv");
    std::lock_guard lock(mutex_);
    auto adid = adids_.find(device);
    if (adid == adids_.end()) return failure(404, "Device not found");
    ++attributionAsks_;
    // The count is per device and compared before it grows: with askLater_ 2 the first and second
    // asks get "ask_in", the third gets the attribution.
    if (asks_[device]++ < askLater_) return Response::json(Json{{"adid", adid->second}, {"ask_in", askInMs_}});
    return Response::json(Json{{"adid", adid->second}, {"attribution", attribution_}});
  });

  routes.add("POST", "/adjust/s2s/event", [this](const Request& request) {
    Json form = formObject(request.body);
    {
      // Held just for the token check; the form checks that follow use no shared state, and the
      // lock is taken again before the books are read.
      std::lock_guard lock(mutex_);
      if (auto refusal = securityRefusal(request)) return Response::json(*refusal, 202);
    }
    if (field(form, "s2s") != "1") return failure(400, "Bad event state");
    // A token of the wrong length is malformed (400), one of the right length that isn't this
    // app's is unknown (404).
    if (field(form, "app_token").size() != 12) return failure(400, "Invalid app token");
    if (field(form, "app_token") != kAppToken) return failure(404, "App token not found");
    const std::string token = field(form, "event_token");
    if (token.size() != 6) return failure(400, "Invalid event token");
    if (form.contains("partner_params")) {
      Json partner = Json::parse(field(form, "partner_params"), nullptr, false);
      // Unreadable JSON is no object and fails here as well. {"a":"1"} passes, {"a":1} and nested
      // objects don't.
      bool flat = partner.is_object();
      if (flat) {
        for (const auto& member : partner) flat = flat && member.is_string();
      }
      if (!flat) return failure(400, "Invalid callback parameters");
      // Stored as an object from here on, so field() must not be used on it any more.
      form["partner_params"] = partner;
    }
    if (form.contains("revenue")) {
      const Json amount = Json::parse(field(form, "revenue"), nullptr, false);
      const std::string currency = field(form, "currency");
      const bool currencyOk = currency.size() == 3 && std::isupper(static_cast<unsigned char>(currency[0])) &&
                              std::isupper(static_cast<unsigned char>(currency[1])) &&
                              std::isupper(static_cast<unsigned char>(currency[2]));
      // "0.001" is the smallest amount taken and 1e11 the largest. The currency is checked for its
      // form, three capital letters, so "usd" fails.
      if (!amount.is_number() || amount.get<double>() < 0.001 || amount.get<double>() > 1e11 || !currencyOk) {
        return failure(400, "Invalid revenue");
      }
    }
    const std::string device = field(form, "idfv");
    auto time = integer(field(form, "created_at_unix"));
    std::lock_guard lock(mutex_);
    if (device.empty() || !adids_.count(device)) return failure(404, "Device not found");
    // The adid is optional, but one that is sent must be the one given to this device.
    if (form.contains("adid") && field(form, "adid") != adids_[device]) return failure(404, "Device not found");
    if (time && now() - *time > kMaxEventAgeSeconds) return failure(400, "Event too old");
    if (time) {
      // Order is kept per device and event token, so different events don't hold each other up. A
      // new entry starts at 0 and lets any time pass; after 100, another 100 is accepted and 90 is
      // refused. Events without a time skip this and the age check.
      auto& last = lastEventTimes_[device + "/" + token];
      if (*time < last) return failure(400, "Bad event state");
      last = *time;
    }
    events_.push_back(form);
    return Response::json(Json{{"status", "OK"}});
  });
}

Json AdjustService::settings(const std::string& baseUrl) const {
  return Json{{"adjust", baseUrl + "/adjust/s2s/"}, {"adjustApp", baseUrl + "/adjust/app/"}};
}

std::vector<Json> AdjustService::sessions() const {
  std::lock_guard lock(mutex_);
  return sessions_;
}

std::vector<Json> AdjustService::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

int AdjustService::attributionAsks() const {
  std::lock_guard lock(mutex_);
  return attributionAsks_;
}

// The devices' ask counts run on: one that has asked three times gets the attribution at once with
// askLater 2.
void AdjustService::setAttribution(Json attribution, int askLater, int askInMs) {
  std::lock_guard lock(mutex_);
  attribution_ = std::move(attribution);
  askLater_ = askLater;
  askInMs_ = askInMs;
}

int AdjustService::refusedSessions() const {
  std::lock_guard lock(mutex_);
  return refusedSessions_;
}

void AdjustService::setSessionAnswerWithAdid(bool withAdid) {
  std::lock_guard lock(mutex_);
  sessionAnswerWithAdid_ = withAdid;
}

// None switches the token check off for sessions and events.
void AdjustService::setS2SSecurity(std::optional<std::string> token) {
  std::lock_guard lock(mutex_);
  s2sToken_ = std::move(token);
}

// An empty function brings back the system time. The clock is called with mutex_ held, so it must
// not call this service.
void AdjustService::setClock(std::function<std::int64_t()> nowSeconds) {
  std::lock_guard lock(mutex_);
  nowSeconds_ = std::move(nowSeconds);
}

// Devices stay known: adids, last session and event times and ask counts are kept, so the minimum
// interval still applies to a session sent after this.
void AdjustService::clear() {
  std::lock_guard lock(mutex_);
  sessions_.clear();
  refusedSessions_ = 0;
  events_.clear();
}

}  // namespace zorvan::emulator
