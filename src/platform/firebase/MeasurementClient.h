#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <zorvan/Value.h>

#include "platform/http/BatchPoster.h"
#include "platform/http/HttpClient.h"

namespace zorvan::platform {

struct MeasurementOptions {
  std::string baseUrl;        // the service's address, ending with "/"; "mp/collect" is appended
  std::string firebaseAppId;  // the Firebase app id, "1:<project number>:ios:<hex>"
  std::string apiSecret;      // the stream's Measurement Protocol secret
  std::string appInstanceId;  // this installation, 32 hex digits
};

// The Firebase Analytics client: events with the user id and user properties of the moment they
// were logged, sent over the Measurement Protocol off the caller's thread, up to 25 events per
// request. The protocol's rules are kept here: an event whose name the service would refuse is
// not sent; parameters with a refused name or a value of another kind than text or number are
// left out, texts cut to 100 characters, and at most 25 parameters kept (in name order). Each event
// carries its own time, so events sent together keep theirs; the service takes events back-dated
// by at most 72 hours, so an older one is dropped with a log line (one that grew older while it
// waited to go again goes with the oldest time the service takes). The service answers 2xx to
// anything it receives: another answer is a refusal, logged and dropped, except a 5xx, 429 or no
// answer at all, after which the events go again (BatchPoster).
class MeasurementClient {
 public:
  // How far back the service takes an event's time, less a margin for the event's way there.
  static constexpr std::chrono::seconds kMaxBackdating{72 * 3600 - 5 * 60};
  static constexpr std::size_t kMaxEventsPerRequest = 25;
  static constexpr std::size_t kMaxParameters = 25;
  static constexpr std::size_t kMaxNameLength = 40;
  static constexpr std::size_t kMaxTextLength = 100;
  static constexpr std::size_t kMaxUserPropertyNameLength = 24;
  static constexpr std::size_t kMaxUserPropertyValueLength = 36;
  static constexpr std::size_t kMaxUserIdLength = 256;

  explicit MeasurementClient(MeasurementOptions options, std::shared_ptr<HttpClient> http = nullptr);

  // None removes the property.
  void setUserProperty(const std::string& name, const std::optional<std::string>& value);
  // None clears the user id.
  void setUserId(const std::optional<std::string>& userId);
  // Queues the event, tracked at that time (seconds since 1970; none: now); false (and *problem)
  // when its name is one the service refuses.
  bool logEvent(const std::string& name, const Value& parameters, std::string* problem = nullptr,
                std::optional<double> trackedAt = std::nullopt);
  bool waitIdle(std::chrono::milliseconds timeout);

  // Why the service would refuse an event of this name, or none.
  static std::optional<std::string> eventNameProblem(const std::string& name);

 private:
  Value parametersFor(const std::string& eventName, const Value& parameters) const;
  static HttpRequest request(const MeasurementOptions& options, const BatchPoster::Items& items);

  const MeasurementOptions options_;
  std::shared_ptr<BatchPoster> poster_;
  mutable std::mutex mutex_;  // guards the two fields below
  Value userProperties_ = Value::object();
  std::optional<std::string> userId_;
};

// The installation's Measurement Protocol instance id: 32 hex digits made once and then kept
// in the user defaults.
class UserDefaults;
std::string measurementAppInstanceId(UserDefaults& defaults);

}  // namespace zorvan::platform
