#pragma once

#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "core/standin/StandInJournal.h"
#include "telemetry/analytics/ZorvanAdjustProtocol.h"

namespace zorvan {

// Stand-in until the Adjust client exists: nothing is sent, no attribution arrives, no device id.
class ZorvanAdjust : public ZorvanAdjustProtocol {
 public:
  ZorvanAdjust(std::shared_ptr<ZorvanJsonConfigProtocol> config, std::shared_ptr<ZorvanLoggerProtocol> logger)
      : config_(std::move(config)), logger_(std::move(logger)) {}

  void initialize(ConversionCallback) override { record("initialize"); }
  void trackEvent(const std::string& name, const std::optional<Value>&) override { record("trackEvent", name); }
  Event setupEvent(const std::optional<Value>&, const std::string&) override { return nullptr; }
  Event setupPurchaseEvent(const std::optional<Value>&, Event event) override { return event; }
  Event setupValuesForEvent(const std::optional<Value>&, Event event) override { return event; }
  std::optional<std::string> getAdid() override { return std::nullopt; }

 private:
  static void record(const std::string& operation, const std::string& detail = {}) {
    StandInJournal::record("ZorvanAdjust", operation, detail);
  }
  [[maybe_unused]] std::shared_ptr<ZorvanJsonConfigProtocol> config_;
  [[maybe_unused]] std::shared_ptr<ZorvanLoggerProtocol> logger_;
};

}  // namespace zorvan
