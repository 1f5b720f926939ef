#pragma once

#include <optional>
#include <string>

#include <zorvan/Value.h>

namespace zorvan {

// The Firebase Analytics sink: user properties, user id and events.
class ZorvanAnalyticsFirebaseProtocol {
 public:
  virtual ~ZorvanAnalyticsFirebaseProtocol() = default;
  virtual void setDeviceId(const std::string& deviceId) = 0;
  virtual void setAdid(const std::string& adid) = 0;
  // None clears the user id.
  virtual void setUserGameId(const std::optional<std::string>& userGameId) = 0;
  virtual void logEvent(const std::string& name, const Value& parameters) = 0;
  // logEvent() for an event tracked at that time (seconds since 1970), which may be a while ago:
  // the service is told the event's own time.
  virtual void logTrackedEvent(const std::string& name, const Value& parameters, std::optional<double> trackedAt) {
    (void)trackedAt;
    logEvent(name, parameters);
  }
};

}  // namespace zorvan
