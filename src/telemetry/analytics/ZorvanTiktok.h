#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "telemetry/analytics/ZorvanTiktokProtocol.h"

namespace zorvan {

namespace platform {
class TiktokClient;
}

// TikTok: the library's events and the player's identity through our TikTok Events API client,
// while ZorvanTiktokEnabled reads true (looked up at each event, so a downloaded change counts at
// once). The store receipt never leaves with an event.
class ZorvanTiktok : public ZorvanTiktokProtocol {
 public:
  ZorvanTiktok(std::shared_ptr<ZorvanJsonConfigProtocol> config, std::shared_ptr<ZorvanLoggerProtocol> logger);

  void initialize() override;
  void trackEvent(const std::string& name, const std::optional<Value>& values) override;
  void setUserGameId(std::int64_t userGameId) override;
  void setDisplayName(const std::string& displayName) override;
  void trackEventAt(const std::string& name, const std::optional<Value>& values, std::optional<double> trackedAt) override;

  // The client, once made by initialize (tests, benchmarks).
  std::shared_ptr<platform::TiktokClient> client() const;

 private:
  const std::shared_ptr<ZorvanJsonConfigProtocol> config_;
  const std::shared_ptr<ZorvanLoggerProtocol> logger_;
  mutable std::mutex mutex_;  // guards the two fields below
  std::optional<std::string> userGameId_;
  std::shared_ptr<platform::TiktokClient> client_;
};

}  // namespace zorvan
