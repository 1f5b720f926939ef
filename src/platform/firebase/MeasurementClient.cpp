/*
 * Queues analytics events and turns batches of them into HTTP requests. logEvent checks the name,
 * filters the parameters, stamps the item with its time and the current user id and properties,
 * and hands it to the BatchPoster. The poster calls back into request to build the body, and into
 * the constructor's lambdas to judge the answer and to decide which items may share a request. The
 * mutex covers the user id and properties, which may change between events; a queued item carries
 * its own copy of them.
 */
#include "platform/firebase/MeasurementClient.h"

#include <array>
#include <cmath>
#include <string_view>

#include "platform/crypto/RandomBytes.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/log/LogSink.h"
#include "platform/runtime/Clock.h"
#include "platform/text/HexDigits.h"
#include "platform/url/PercentEncoding.h"

namespace zorvan::platform {
namespace {

constexpr std::string_view kReservedEventNames[] = {
    "ad_activeview", "ad_click", "ad_exposure", "ad_query", "ad_reward", "adunit_exposure", "app_background",
    "app_clear_data", "app_exception", "app_remove", "app_store_refund", "app_store_subscription_cancel",
    "app_store_subscription_convert", "app_store_subscription_renew", "app_update", "app_upgrade",
    "dynamic_link_app_open", "dynamic_link_app_update", "dynamic_link_first_open", "error", "first_open",
    "first_visit", "in_app_purchase", "notification_dismiss", "notification_foreground", "notification_open",
    "notification_receive", "os_update", "session_start", "session_start_with_rollout", "user_engagement"};
constexpr std::array<std::string_view, 3> kReservedEventPrefixes = {"firebase_", "google_", "ga_"};
constexpr std::array<std::string_view, 5> kReservedParameterPrefixes = {"_", "firebase_", "ga_", "google_", "gtag."};
constexpr const char* kAppInstanceIdKey = "firebase_app_instance_id";

// substr clamps the count to the text's length, so a text shorter than the prefix compares unequal
// instead of being read past its end.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Compared by ASCII range rather than with isalpha, so the result does not depend on the locale,
// and a byte of a multi-byte character is no letter.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isNameCharacter(char c) { return isLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

// Letters, digits and "_", beginning with a letter, at most `limit` characters.
bool wellFormedName(std::string_view name, std::size_t limit) {
  if (name.empty() || name.size() > limit || !isLetter(name.front())) return false;
  for (char c : name) {
    if (!isNameCharacter(c)) return false;
  }
  return true;
}

// The first `limit` characters of a UTF-8 text (a character is never split).
std::string firstCharacters(const std::string& text, std::size_t limit) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character and are not counted. The cut falls on the
    // first byte of the character after the limit: with limit 2, "aéb" (4 bytes) is cut at i = 3,
    // which leaves "aé".
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (characters == limit) return text.substr(0, i);
    ++characters;
  }
  return text;
}

std::int64_t micros(double secondsSince1970) { return static_cast<std::int64_t>(std::llround(secondsSince1970 * 1e6)); }

}  // namespace

MeasurementClient::MeasurementClient(MeasurementOptions options, std::shared_ptr<HttpClient> http)
    : options_(std::move(options)) {
  // The request lambda captures a copy of the options and not this, so the poster can build
  // requests without reaching into the client.
  poster_ = std::make_shared<BatchPoster>(
      BatchPoster::Options{"Firebase Analytics", kMaxEventsPerRequest, 1000},
      [options = options_](const BatchPoster::Items& items) { return request(options, items); },
      [](const BatchPoster::Items& items, const HttpResult& result) {
        const auto* response = std::get_if<HttpResponse>(&result);
        if (response && response->status >= 200 && response->status < 300) return BatchPoster::Outcome::done();
        // Whether the events go again is decided by passingFailure alone; the log line only words
        // its retry flag. Without a response the result holds an HttpFailure, whose description is
        // used.
        const auto outcome = BatchPoster::passingFailure(result);
        const std::string why = response ? "status " + std::to_string(response->status)
                                         : std::get<HttpFailure>(result).description;
        logSink()->write(LogLevel::error, "Zorvan error: Firebase Analytics did not take " +
                                              std::to_string(items.size()) + " events (" + why + ")" +
                                              (outcome.retry ? ", sent again later" : ", dropped"));
        return outcome;
      },
      // Events of one request share the user id and user properties.
      [](const Value& first, const Value& next) {
        // A missing field compares as null, so two events without a user id may share a request,
        // while events logged before and after a change of the id may not. This is what lets
        // request take both fields from the first item alone.
        return first.value("user_id", Value()) == next.value("user_id", Value()) &&
               first.value("user_properties", Value()) == next.value("user_properties", Value());
      },
      std::move(http));
}

std::optional<std::string> MeasurementClient::eventNameProblem(const std::string& name) {
  // The form is checked first, so the loops below see well-formed names only. They compare
  // case-sensitively: "error" is reserved, "Error" is not.
  if (!wellFormedName(name, kMaxNameLength)) {
    return "an event name is 1 to 40 letters, digits and \"_\", beginning with a letter";
  }
  for (auto prefix : kReservedEventPrefixes) {
    if (startsWith(name, prefix)) return "the prefix " + std::string(prefix) + " is reserved";
  }
  for (auto reserved : kReservedEventNames) {
    if (name == reserved) return "the name is reserved";
  }
  return std::nullopt;
}

void MeasurementClient::setUserProperty(const std::string& name, const std::optional<std::string>& value) {
  if (!wellFormedName(name, kMaxUserPropertyNameLength) || startsWith(name, "google_") || startsWith(name, "ga_") ||
      startsWith(name, "firebase_")) {
    logSink()->write(LogLevel::error, "Zorvan error: Firebase Analytics: the user property " + name + " is not allowed");
    return;
  }
  std::lock_guard lock(mutex_);
  if (value) {
    // Stored in the {"value": text} shape that the request body uses, so that logEvent and request
    // can copy the whole object as it is.
    userProperties_[name] = Value{{"value", firstCharacters(*value, kMaxUserPropertyValueLength)}};
  } else {
    userProperties_.erase(name);
  }
}

void MeasurementClient::setUserId(const std::optional<std::string>& userId) {
  std::lock_guard lock(mutex_);
  userId_ = userId ? std::optional(firstCharacters(*userId, kMaxUserIdLength)) : std::nullopt;
}

Value MeasurementClient::parametersFor(const std::string& eventName, const Value& parameters) const {
  Value out = Value::object();
  // Parameters that are not an object, null included, count as none, and no log line tells of it.
  if (!parameters.is_object()) return out;
  std::size_t leftOut = 0;
  for (const auto& [key, value] : parameters.items()) {
    bool reserved = false;
    for (auto prefix : kReservedParameterPrefixes) reserved = reserved || startsWith(key, prefix);
    // The size test looks at the parameters kept so far, so refused ones do not use up the limit.
    // With 30 acceptable keys the first 25 in iteration order stay and leftOut ends at 5.
    const bool kept = !reserved && wellFormedName(key, kMaxNameLength) && out.size() < kMaxParameters &&
                      (value.is_string() || value.is_number() || value.is_boolean());
    if (!kept) {
      ++leftOut;
      continue;
    }
    if (value.is_string()) {
      out[key] = firstCharacters(value.get_ref<const std::string&>(), kMaxTextLength);
    } else if (value.is_boolean()) {
      // A boolean is not dropped but sent as the number 1 or 0.
      out[key] = value.get<bool>() ? 1 : 0;
    } else {
      out[key] = value;
    }
  }
  if (leftOut > 0) {
    logSink()->write(LogLevel::info, "Zorvan Firebase Analytics: " + std::to_string(leftOut) +
                                         " parameters of " + eventName + " left out");
  }
  return out;
}

bool MeasurementClient::logEvent(const std::string& name, const Value& parameters, std::string* problem,
                                 std::optional<double> trackedAt) {
  if (auto why = eventNameProblem(name)) {
    if (problem) *problem = *why;
    return false;
  }
  const double now = clock()->secondsSince1970();
  // A NaN would slip through the age test below, because comparisons with it are false, and then
  // reach llround, which has no meaningful result for it. NaN and the infinities therefore count
  // as now.
  const double time = trackedAt && std::isfinite(*trackedAt) ? *trackedAt : now;
  // The limit is 72 * 3600 - 5 * 60 = 258900 seconds, so an event 71 hours and 56 minutes old
  // (258960 seconds) is dropped here. The result is still true, because false is kept for a
  // refused name.
  if (now - time > std::chrono::duration<double>(kMaxBackdating).count()) {
    // The service would drop it without a word.
    logSink()->write(LogLevel::error, "Zorvan error: Firebase Analytics: the event " + name +
                                          " was tracked more than 72 hours ago, older than the service takes, dropped");
    return true;
  }
  Value item{{"event", Value{{"name", name}, {"params", parametersFor(name, parameters)}, {"timestamp_micros", micros(time)}}}};
  {
    // Both fields are copied under one lock, so the item holds a consistent pair, and the lock is
    // released before the item is posted. Empty fields are left out, which the batching test and
    // request both read as absent.
    std::lock_guard lock(mutex_);
    if (userId_) item["user_id"] = *userId_;
    if (!userProperties_.empty()) item["user_properties"] = userProperties_;
  }
  poster_->post(std::move(item));
  return true;
}

HttpRequest MeasurementClient::request(const MeasurementOptions& options, const BatchPoster::Items& items) {
  Value body{{"app_instance_id", options.appInstanceId}, {"events", Value::array()}};
  // The batch must hold at least one item, since its front is read without a check.
  const Value& first = items.front();
  if (first.contains("user_id")) body["user_id"] = first["user_id"];
  if (first.contains("user_properties")) body["user_properties"] = first["user_properties"];
  // Without a time of the request's own, each event's time is its own.
  const std::int64_t oldest =
      micros(clock()->secondsSince1970()) - std::chrono::duration_cast<std::chrono::microseconds>(kMaxBackdating).count();
  // Age is measured anew here because an item may have waited since logEvent let it in. A time
  // before the limit is raised in a copy of the event, so the queued item keeps its real time and
  // is measured again if it is resent.
  std::size_t moved = 0;
  for (const auto& item : items) {
    Value event = item["event"];
    if (event["timestamp_micros"].get<std::int64_t>() < oldest) {
      event["timestamp_micros"] = oldest;
      ++moved;
    }
    body["events"].push_back(std::move(event));
  }
  if (moved > 0) {
    logSink()->write(LogLevel::info, "Zorvan Firebase Analytics: " + std::to_string(moved) +
                                         " events tracked more than 72 hours ago go with the oldest time the service takes");
  }
  HttpRequest request;
  request.method = "POST";
  request.url = options.baseUrl + "mp/collect?firebase_app_id=" + percentEncodeQueryComponent(options.firebaseAppId) +
                "&api_secret=" + percentEncodeQueryComponent(options.apiSecret);
  request.headers = {{"Content-Type", "application/json"}};
  // The replace handler writes U+FFFD for invalid UTF-8; with the default strict handler dump
  // would throw on such a text.
  request.body = body.dump(-1, ' ', false, Value::error_handler_t::replace);
  return request;
}

bool MeasurementClient::waitIdle(std::chrono::milliseconds timeout) { return poster_->waitIdle(timeout); }

std::string measurementAppInstanceId(UserDefaults& defaults) {
  // The lock makes looking up and storing one step, so two threads that ask at the same time get
  // the same id. The mutex is never freed, so it stays usable while static objects are destroyed
  // at exit.
  static auto* mutex = new std::mutex;
  std::lock_guard lock(*mutex);
  // A stored value of another type or length is treated as none and overwritten with a new id. The
  // characters themselves are not checked.
  if (auto stored = defaults.object(kAppInstanceIdKey); stored && stored->is_string() &&
                                                        stored->get_ref<const std::string&>().size() == 32) {
    return stored->get<std::string>();
  }
  std::string id;
  // Two digits for each of the 16 random bytes, the high half first, give the 32 characters that
  // the length test above expects.
  for (unsigned char byte : randomBytes(16)) {
    id += lowerHexDigit(byte >> 4);
    id += lowerHexDigit(byte);
  }
  defaults.set(kAppInstanceIdKey, id);
  return id;
}

}  // namespace zorvan::platform
