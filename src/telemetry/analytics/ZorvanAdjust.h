#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "platform/adjust/AdjustClient.h"
#include "telemetry/analytics/ZorvanAdjustProtocol.h"

namespace zorvan {

// Adjust: the events named in the configured event map, each under its event token ("sdk_purchase"
// with its revenue), through our Adjust client; the installation's attribution goes back to the
// fan-out. Started once by the fan-out; before that every event only logs "adjust disabled".
class ZorvanAdjust : public ZorvanAdjustProtocol,
                     public platform::AdjustClientDelegate,
                     public std::enable_shared_from_this<ZorvanAdjust> {
 public:
  static constexpr int kLogLevel = 3;
  // The configuration key of the app's S2S token (optional).
  static constexpr const char* kS2STokenKey = "ZorvanAdjustS2SToken";

  ZorvanAdjust(std::shared_ptr<ZorvanJsonConfigProtocol> config, std::shared_ptr<ZorvanLoggerProtocol> logger);

  void initialize(ConversionCallback onConversionData) override;
  void trackEvent(const std::string& name, const std::optional<Value>& values) override;
  Event setupEvent(const std::optional<Value>& values, const std::string& eventName) override;
  Event setupPurchaseEvent(const std::optional<Value>& values, Event event) override;
  Event setupValuesForEvent(const std::optional<Value>& values, Event event) override;
  std::optional<std::string> getAdid() override;
  void trackEventAt(const std::string& name, const std::optional<Value>& values, std::optional<double> trackedAt) override;
  void setNotSentHandler(NotSent handler) override;
  void applicationWillEnterForeground() override;
  void handBackWaitingEvents() override;

  void adjustEventTrackingSucceeded(const std::optional<std::string>& eventToken) override;
  void adjustEventTrackingFailed(const std::optional<std::string>& eventToken) override;
  void adjustAttributionChanged(const platform::AdjustAttribution& attribution) override;
  void adjustEventsNotSent(const std::vector<Value>& tags) override;

  // The event map read from its JSON text: name -> token; none unless it is one object of texts.
  // *parseError tells a text that is no JSON at all.
  static std::optional<std::map<std::string, std::string>> readEventMap(const std::string& text,
                                                                        std::string* parseError = nullptr);
  // The client, once started (tests, benchmarks).
  std::shared_ptr<platform::AdjustClient> client() const;

 private:
  std::string nameForToken(const std::string& token) const;

  const std::shared_ptr<ZorvanJsonConfigProtocol> config_;
  const std::shared_ptr<ZorvanLoggerProtocol> logger_;
  std::atomic<bool> adjustTrackEnabled_{false};
  mutable std::mutex mutex_;  // guards the fields below
  std::optional<std::map<std::string, std::string>> adjustEventMap_;
  ConversionCallback onConversionData_;
  NotSent notSent_;
  std::shared_ptr<platform::AdjustClient> client_;
};

}  // namespace zorvan
