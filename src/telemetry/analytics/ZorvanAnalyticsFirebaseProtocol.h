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
};

}  // namespace zorvan
