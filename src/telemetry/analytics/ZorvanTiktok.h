#pragma once

#include <memory>

#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "core/standin/StandInJournal.h"
#include "telemetry/analytics/ZorvanTiktokProtocol.h"

namespace zorvan {

// Stand-in until the TikTok client exists: every call is only recorded.
class ZorvanTiktok : public ZorvanTiktokProtocol {
 public:
  ZorvanTiktok(std::shared_ptr<ZorvanJsonConfigProtocol> config, std::shared_ptr<ZorvanLoggerProtocol> logger)
      : config_(std::move(config)), logger_(std::move(logger)) {}

  void initialize() override { record("initialize"); }
  void trackEvent(const std::string& name, const std::optional<Value>&) override { record("trackEvent", name); }
  void setUserGameId(std::int64_t userGameId) override { record("setUserGameId", std::to_string(userGameId)); }
  void setDisplayName(const std::string& displayName) override { record("setDisplayName", displayName); }

 private:
  static void record(const std::string& operation, const std::string& detail = {}) {
    StandInJournal::record("ZorvanTiktok", operation, detail);
  }
  [[maybe_unused]] std::shared_ptr<ZorvanJsonConfigProtocol> config_;
  [[maybe_unused]] std::shared_ptr<ZorvanLoggerProtocol> logger_;
};

}  // namespace zorvan
