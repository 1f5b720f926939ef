#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <zorvan/Value.h>

namespace zorvan {

// The TikTok business-events sink: events and the player's identity.
class ZorvanTiktokProtocol {
 public:
  virtual ~ZorvanTiktokProtocol() = default;
  virtual void initialize() = 0;
  virtual void trackEvent(const std::string& name, const std::optional<Value>& values) = 0;
  virtual void setUserGameId(std::int64_t userGameId) = 0;
  virtual void setDisplayName(const std::string& displayName) = 0;
  // trackEvent() for an event tracked at that time (seconds since 1970), which may be a while ago.
  virtual void trackEventAt(const std::string& name, const std::optional<Value>& values, std::optional<double> trackedAt) {
    (void)trackedAt;
    trackEvent(name, values);
  }
};

}  // namespace zorvan
