/*
 * Turns tracked app events into JSON items and hands them to a BatchPoster, which builds the
 * requests and reads the answers through the two functions it is given. Nothing is posted before
 * initialize has set the configuration and the poster. trackEvent writes the time, id, app and
 * user into the item at the time of the call, so a later identify changes only later events. The
 * mutex covers the shared fields and is released before the poster or a completion is called.
 */
#include "platform/tiktok/TiktokClient.h"

#include <cmath>

#include "platform/crypto/RandomBytes.h"
#include "platform/crypto/Sha256.h"
#include "platform/log/LogSink.h"
#include "platform/runtime/Clock.h"
#include "platform/text/HexDigits.h"

namespace zorvan::platform {
namespace {

// Writes 16 random bytes as 32 lower-case hex digits, high half first: the byte 0x4f becomes "4f".
// The id is part of the item, so a batch that is sent again carries the same ids.
std::string eventId() {
  std::string id;
  for (unsigned char byte : randomBytes(16)) {
    id += lowerHexDigit(byte >> 4);
    id += lowerHexDigit(byte);
  }
  return id;
}

// The code the service answers, inside a 200, when it is asked too often.
constexpr std::int64_t kRateLimited = 40100;

// Starts from what passingFailure makes of the result, then lets the code in the body override it:
// 0 with a 2xx status is success, and the rate limit turns the outcome into a retry. Every path
// except success writes one log line.
BatchPoster::Outcome takeResult(const BatchPoster::Items& items, const HttpResult& result) {
  std::string why;
  auto outcome = BatchPoster::passingFailure(result);
  if (const auto* failure = std::get_if<HttpFailure>(&result)) {
    why = failure->description;
  } else {
    const auto& response = std::get<HttpResponse>(result);
    // An oversized body is not parsed and malformed JSON does not throw; both end up as a value
    // that is not an object, so answered is false.
    Value body = response.body.size() <= 64 * 1024 ? Value::parse(response.body, nullptr, false) : Value();
    const bool answered = body.is_object() && body.contains("code") && body["code"].is_number_integer();
    // Without an integer code the value is -1, so a 200 that carries, say, an HTML page does not
    // pass for success.
    const std::int64_t code = answered ? body["code"].get<std::int64_t>() : -1;
    if (response.status >= 200 && response.status < 300 && code == 0) return BatchPoster::Outcome::done();
    // Keeps the wait that passingFailure already found, if there was one.
    if (code == kRateLimited) outcome = BatchPoster::Outcome::again(outcome.retryAfter);
    why = "status " + std::to_string(response.status);
    if (answered) why += ", code " + std::to_string(code);
    if (answered && body.contains("message") && body["message"].is_string()) {
      why += ": " + body["message"].get<std::string>();
    }
  }
  logSink()->write(LogLevel::error, "Zorvan error: TikTok did not take " + std::to_string(items.size()) + " events (" +
                                        why + ")" + (outcome.retry ? ", sent again later" : ", dropped"));
  return outcome;
}

}  // namespace

// An empty appId is accepted and sent as it is.
std::optional<TiktokConfig> TiktokConfig::make(std::string accessToken, std::string appId, std::string tiktokAppId) {
  if (accessToken.empty() || tiktokAppId.empty()) return std::nullopt;
  return TiktokConfig{std::move(accessToken), std::move(appId), std::move(tiktokAppId)};
}

TiktokClient::TiktokClient(std::string baseUrl, std::optional<std::string> deviceId, std::shared_ptr<HttpClient> http)
    : baseUrl_(std::move(baseUrl)), deviceId_(std::move(deviceId)), http_(std::move(http)) {}

// The request builder holds its own copy of the address and the configuration. Calling this again
// puts a new poster in place of the old one for the events that follow.
void TiktokClient::initialize(const TiktokConfig& config, const Completion& completion) {
  auto poster = std::make_shared<BatchPoster>(
      BatchPoster::Options{"TikTok", kMaxEventsPerRequest, 1000},
      [url = baseUrl_ + "open_api/v1.3/event/track/", config](const BatchPoster::Items& items) {
        Value body{{"event_source", "app"}, {"event_source_id", config.tiktokAppId}, {"data", items}};
        HttpRequest request;
        request.method = "POST";
        request.url = url;
        request.headers = {{"Access-Token", config.accessToken}, {"Content-Type", "application/json"}};
        // Ill-formed UTF-8 in a name or property is replaced in the output; the default handler
        // would throw instead.
        request.body = body.dump(-1, ' ', false, Value::error_handler_t::replace);
        return request;
      },
      takeResult, nullptr, http_);
  {
    std::lock_guard lock(mutex_);
    config_ = config;
    poster_ = std::move(poster);
  }
  // Runs after the lock is released, so the completion may call trackEvent or identify.
  if (completion) completion(true, std::nullopt);
}

void TiktokClient::trackEvent(const std::string& name, const Value& properties, std::optional<double> trackedAt) {
  // A NaN or infinite time counts as none, since converting it to an integer below would be
  // undefined. Fractions are floored: 1700000000.9 becomes 1700000000.
  const double time = trackedAt && std::isfinite(*trackedAt) ? *trackedAt : clock()->secondsSince1970();
  Value item{{"event", name},
             {"event_time", static_cast<std::int64_t>(std::floor(time))},
             {"event_id", eventId()},
             {"limited_data_use", false},
             {"properties", properties.is_object() ? properties : Value::object()}};
  std::shared_ptr<BatchPoster> poster;
  {
    std::lock_guard lock(mutex_);
    // config_ and poster_ are set under one lock, so once config_ is there poster_ can be used
    // below.
    if (!config_) return;
    poster = poster_;
    item["app"] = Value{{"app_id", config_->appId}};
    Value user = user_;
    if (deviceId_) user["idfv"] = *deviceId_;
    item["user"] = std::move(user);
  }
  poster->post(std::move(item));
}

// Builds a whole new user and swaps it in, so a member not given this time disappears. The hashing
// is done before the lock is taken.
void TiktokClient::identify(const std::optional<std::string>& externalId, const std::optional<std::string>&,
                            const std::optional<std::string>& phoneNumber, const std::optional<std::string>& email) {
  // The API carries no user name; identifiers go hashed.
  Value user = Value::object();
  if (externalId) user["external_id"] = Value::array({sha256Hex(*externalId)});
  if (phoneNumber) user["phone"] = Value::array({sha256Hex(*phoneNumber)});
  if (email) user["email"] = Value::array({sha256Hex(*email)});
  std::lock_guard lock(mutex_);
  user_ = std::move(user);
}

// True at once before initialize. The wait runs on a copied pointer without the lock, so other
// threads can go on tracking.
bool TiktokClient::waitIdle(std::chrono::milliseconds timeout) {
  std::shared_ptr<BatchPoster> poster;
  {
    std::lock_guard lock(mutex_);
    poster = poster_;
  }
  return !poster || poster->waitIdle(timeout);
}

}  // namespace zorvan::platform
