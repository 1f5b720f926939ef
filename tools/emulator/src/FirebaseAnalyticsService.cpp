/*
 * Emulates the Measurement Protocol endpoint of Google Analytics for Firebase and keeps what it
 * receives for later inspection. The collect route checks credentials and size, validates the
 * body, then stores the request, its usable events and the validation messages together; the debug
 * route returns the messages and stores nothing. Validation findings do not stop collect from
 * recording an event. The stored lists and the replaceable clock share one mutex, which now()
 * takes itself, so it must be called before that lock is held.
 */
#include "emulator/FirebaseAnalyticsService.h"

#include <cctype>
#include <chrono>
#include <optional>
#include <set>

namespace zorvan::emulator {
namespace {

// Exact names only; reserved prefixes such as "firebase_" are tested separately with anyPrefix.
const std::set<std::string> kReservedEventNames = {
    "ad_activeview", "ad_click", "ad_exposure", "ad_query", "ad_reward", "adunit_exposure", "app_background",
    "app_clear_data", "app_exception", "app_remove", "app_store_refund", "app_store_subscription_cancel",
    "app_store_subscription_convert", "app_store_subscription_renew", "app_update", "app_upgrade",
    "dynamic_link_app_open", "dynamic_link_app_update", "dynamic_link_first_open", "error", "first_open",
    "first_visit", "in_app_purchase", "notification_dismiss", "notification_foreground", "notification_open",
    "notification_receive", "os_update", "session_start", "session_start_with_rollout", "user_engagement"};
const std::set<std::string> kReservedUserProperties = {"first_open_time", "first_visit_time", "last_deep_link_referrer",
                                                       "user_id", "first_open_after_install"};

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool anyPrefix(const std::string& text, std::initializer_list<const char*> prefixes) {
  for (const char* p : prefixes) {
    if (startsWith(text, p)) return true;
  }
  return false;
}

// Accepts a letter followed by letters, digits or underscores, up to limit bytes. "level_2"
// passes, while "2_level" and an empty name fail.
bool validName(const std::string& name, std::size_t limit) {
  if (name.empty() || name.size() > limit) return false;
  // The cast matters: passing a negative char to isalpha is undefined behaviour.
  if (!std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

std::size_t characters(const std::string& text) {
  std::size_t count = 0;
  // Counts UTF-8 code points by skipping continuation bytes, which have the form 10xxxxxx. "é" is
  // the bytes C3 A9 and counts as 1, so the text limits are not byte limits.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

Json message(const std::string& path, const std::string& description, const char* code) {
  return Json{{"fieldPath", path}, {"description", description}, {"validationCode", code}};
}

// The time an event is recorded at: its own, else the request's, else the time it came.
std::int64_t eventTime(const Json& body, const Json& event, std::int64_t now) {
  if (event.is_object()) {
    if (auto t = event.find("timestamp_micros"); t != event.end() && t->is_number_integer()) return t->get<std::int64_t>();
  }
  // Also reached when the event has a timestamp that is no integer. The caller must pass an object
  // as body.
  if (auto t = body.find("timestamp_micros"); t != body.end() && t->is_number_integer()) return t->get<std::int64_t>();
  return now;
}

}  // namespace

FirebaseAnalyticsService::FirebaseAnalyticsService(std::shared_ptr<const FirebaseProject> project)
    : project_(std::move(project)) {}

void FirebaseAnalyticsService::setClock(NowMicros nowMicros) {
  std::lock_guard lock(mutex_);
  nowMicros_ = std::move(nowMicros);
}

std::int64_t FirebaseAnalyticsService::now() const {
  NowMicros clock;
  {
    std::lock_guard lock(mutex_);
    // Copied under the lock and called after it is released, so a clock that calls back into this
    // service cannot deadlock.
    clock = nowMicros_;
  }
  if (clock) return clock();
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Collects every finding it reaches instead of stopping at the first, so one body can yield
// several messages. Paths point at the offending part, for example "events[0].params.score".
std::vector<Json> FirebaseAnalyticsService::validate(const Json& body, std::int64_t nowMicros) {
  std::vector<Json> out;
  // Everything below looks up keys, which needs an object.
  if (!body.is_object()) return {message("", "the body is no JSON object", "VALUE_INVALID")};
  auto instance = body.find("app_instance_id");
  if (instance == body.end() || !instance->is_string() || instance->get<std::string>().size() != 32) {
    out.push_back(message("app_instance_id", "32 hex digits required", "VALUE_REQUIRED"));
  }
  if (auto id = body.find("user_id"); id != body.end() && (!id->is_string() || characters(id->get<std::string>()) > 256)) {
    out.push_back(message("user_id", "a text of at most 256 characters", "VALUE_INVALID"));
  }
  // A timestamp exactly at this limit is still accepted; only an earlier one is reported.
  const std::int64_t oldest = nowMicros - kMaxBackdatingMicros;
  if (auto t = body.find("timestamp_micros"); t != body.end()) {
    if (!t->is_number_integer()) {
      out.push_back(message("timestamp_micros", "an integer", "VALUE_INVALID"));
    } else if (t->get<std::int64_t>() < oldest) {
      out.push_back(message("timestamp_micros", "at most 72 hours back", "VALUE_OUT_OF_BOUNDS"));
    }
  }
  if (auto props = body.find("user_properties"); props != body.end()) {
    // Too many properties give one message and the single properties are then not checked. Events
    // and parameters differ: their items are checked even above 25.
    if (!props->is_object() || props->size() > 25) {
      out.push_back(message("user_properties", "at most 25 properties", "EXCEEDED_MAX_ENTITIES"));
    } else {
      for (const auto& [name, property] : props->items()) {
        const std::string path = "user_properties." + name;
        if (!validName(name, 24) || kReservedUserProperties.count(name) || anyPrefix(name, {"google_", "ga_", "firebase_"})) {
          out.push_back(message(path, "invalid or reserved name", "NAME_INVALID"));
        }
        // end() stands in for a property that is no object, and the is_object test below comes
        // first so that the iterator is not dereferenced.
        auto value = property.is_object() ? property.find("value") : property.end();
        if (!property.is_object() || value == property.end() ||
            !(value->is_number() || (value->is_string() && characters(value->get<std::string>()) <= 36))) {
          out.push_back(message(path + ".value", "a number or a text of at most 36 characters", "VALUE_INVALID"));
        }
      }
    }
  }
  auto events = body.find("events");
  if (events == body.end() || !events->is_array() || events->empty()) {
    out.push_back(message("events", "at least one event", "VALUE_REQUIRED"));
    // The loop below needs a non-empty array. Findings gathered so far are still returned.
    return out;
  }
  if (events->size() > 25) out.push_back(message("events", "at most 25 events", "EXCEEDED_MAX_ENTITIES"));
  for (std::size_t i = 0; i < events->size(); ++i) {
    const Json& event = (*events)[i];
    const std::string path = "events[" + std::to_string(i) + "]";
    // An event that is no object, or has no name, gets an empty name here and is reported as
    // NAME_INVALID.
    const std::string name = event.is_object() ? event.value("name", "") : "";
    if (!validName(name, 40)) out.push_back(message(path + ".name", "invalid name", "NAME_INVALID"));
    // Separate from the check above because a reserved name is usually well formed: "first_open"
    // passes validName and is caught here.
    if (kReservedEventNames.count(name) || anyPrefix(name, {"firebase_", "google_", "ga_"})) {
      out.push_back(message(path + ".name", "reserved name", "NAME_RESERVED"));
    }
    if (auto t = event.is_object() ? event.find("timestamp_micros") : event.end(); event.is_object() && t != event.end()) {
      if (!t->is_number_integer()) {
        out.push_back(message(path + ".timestamp_micros", "an integer", "VALUE_INVALID"));
      } else if (t->get<std::int64_t>() < oldest) {
        out.push_back(message(path + ".timestamp_micros", "at most 72 hours back", "VALUE_OUT_OF_BOUNDS"));
      }
    }
    auto params = event.is_object() ? event.find("params") : event.end();
    // Parameters are optional, so their absence is no finding.
    if (!event.is_object() || params == event.end()) continue;
    if (!params->is_object()) {
      out.push_back(message(path + ".params", "an object", "VALUE_INVALID"));
      continue;
    }
    if (params->size() > 25) out.push_back(message(path + ".params", "at most 25 parameters", "EXCEEDED_MAX_ENTITIES"));
    for (const auto& [key, value] : params->items()) {
      const std::string paramPath = path + ".params." + key;
      if (!validName(key, 40) || anyPrefix(key, {"_", "firebase_", "ga_", "google_", "gtag."})) {
        out.push_back(message(paramPath, "invalid or reserved name", "NAME_INVALID"));
      }
      // Strings are limited by length; numbers and arrays pass without a look at their content,
      // while objects, booleans and null are reported.
      if (value.is_string() ? characters(value.get<std::string>()) > 100 : !(value.is_number() || value.is_array())) {
        out.push_back(message(paramPath, "a number or a text of at most 100 characters", "VALUE_OUT_OF_BOUNDS"));
      }
    }
  }
  return out;
}

void FirebaseAnalyticsService::mount(Routes& routes) {
  // Shared by both routes, which each hold a copy. It captures this, so the service must outlive
  // the routes.
  auto credentials = [this](const Request& request) -> std::optional<Response> {
    if (request.queryItem("firebase_app_id") != project_->appId || request.queryItem("api_secret") != kApiSecret) {
      return FirebaseProject::error(403, "the app id or the API secret is not valid", "PERMISSION_DENIED");
    }
    // The limit itself is refused: 133120 bytes is too large, 133119 is not. Credentials are
    // checked first, so a large body with a wrong secret gets 403.
    if (request.body.size() >= 130 * 1024) return FirebaseProject::error(413, "the body is too large", "INVALID_ARGUMENT");
    return std::nullopt;
  };
  routes.add("POST", "/ga/mp/collect", [this, credentials](const Request& request) {
    if (auto refused = credentials(request)) return *refused;
    auto body = request.json();
    if (!body) return Response(204, "text/plain");  // dropped without a word, as the service does
    // One reading serves both validation and filtering, so the two agree on which events are too
    // old.
    const std::int64_t now = this->now();
    auto found = validate(*body, now);
    std::vector<Json> taken;
    // validate also returns normally for a body that is no object, so the type is tested again
    // before the lookup.
    if (body->is_object() && body->contains("events") && (*body)["events"].is_array()) {
      for (const auto& event : (*body)["events"]) {
        const std::int64_t time = eventTime(*body, event, now);
        if (!event.is_object() || time < now - kMaxBackdatingMicros) continue;  // dropped
        Json kept = event;
        // Written into the stored copy, so each entry in events_ has an explicit time even if the
        // client sent none. The copy in requests_ stays as received.
        kept["timestamp_micros"] = time;
        taken.push_back(std::move(kept));
      }
    }
    // One lock for all three lists, so a reader calling between requests never sees a request
    // without its events in place.
    std::lock_guard lock(mutex_);
    requests_.push_back(*body);
    events_.insert(events_.end(), taken.begin(), taken.end());
    messages_.insert(messages_.end(), found.begin(), found.end());
    return Response(204, "text/plain");
  });
  routes.add("POST", "/ga/debug/mp/collect", [this, credentials](const Request& request) {
    if (auto refused = credentials(request)) return *refused;
    auto body = request.json();
    return Response::json(
        Json{{"validationMessages", body ? validate(*body, now()) : std::vector<Json>{message("", "no JSON", "VALUE_INVALID")}}});
  });
}

Json FirebaseAnalyticsService::settings(const std::string& baseUrl) const {
  return Json{{"firebaseAnalytics", baseUrl + "/ga/"}};
}

std::vector<Json> FirebaseAnalyticsService::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<Json> FirebaseAnalyticsService::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<Json> FirebaseAnalyticsService::validationMessages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

// Forgets the recorded traffic but keeps a clock set through setClock.
void FirebaseAnalyticsService::clear() {
  std::lock_guard lock(mutex_);
  requests_.clear();
  events_.clear();
  messages_.clear();
}

}  // namespace zorvan::emulator
