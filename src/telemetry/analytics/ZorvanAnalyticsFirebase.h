#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/container/Lazy.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "telemetry/analytics/ZorvanAnalyticsFirebaseProtocol.h"

namespace zorvan {

namespace platform {
class MeasurementClient;
}

// Firebase Analytics over the Measurement Protocol client, for the app that the launch configured
// from the application's GoogleService-Info; the stream's secret is the configuration key
// ZorvanFirebaseApiSecret. Without the app or the secret it stays off, said once in the log. The
// events name the installation by the app instance id the game's own Firebase SDK gives, when the
// game passes it as ZorvanFirebaseAppInstanceId; otherwise by one made here.
// Event names are rewritten to the library's form; the store receipt never leaves with an event.
class ZorvanAnalyticsFirebase : public ZorvanAnalyticsFirebaseProtocol {
 public:
  static constexpr const char* kApiSecretKey = "ZorvanFirebaseApiSecret";
  static constexpr const char* kAppInstanceIdKey = "ZorvanFirebaseAppInstanceId";
  // A purchase-start event whose receipt is longer is not logged at all.
  static constexpr std::size_t kMaxReceiptLength = 100;

  void setDeviceId(const std::string& deviceId) override;
  void setAdid(const std::string& adid) override;
  void setUserGameId(const std::optional<std::string>& userGameId) override;
  void logEvent(const std::string& name, const Value& parameters) override;
  void logTrackedEvent(const std::string& name, const Value& parameters, std::optional<double> trackedAt) override;

  // "sdk_" before a name that does not begin with "sdk", every "-" made "_".
  static std::string eventName(const std::string& name);
  // Waits until the events logged so far went out (tests, benchmarks).
  bool waitUntilSent(std::chrono::milliseconds timeout);

 private:
  std::shared_ptr<platform::MeasurementClient> client();

  Lazy<ZorvanJsonConfigProtocol> config_;
  Lazy<ZorvanLoggerProtocol> logger_;
  std::mutex mutex_;  // guards the two fields below
  std::shared_ptr<platform::MeasurementClient> client_;
  bool toldOff_ = false;
};

}  // namespace zorvan
