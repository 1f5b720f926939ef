#pragma once

#include <memory>
#include <optional>
#include <string>

#include <zorvan/Value.h>
#include <zorvan/ZorvanRequestProtocol.h>

namespace zorvan {

// Requests to the publisher's monitoring service.
class ZorvanApiAnalyticsProtocol {
 public:
  virtual ~ZorvanApiAnalyticsProtocol() = default;
  // POST "events" with one event; the properties win over every key the request sets itself.
  virtual std::shared_ptr<ZorvanRequestProtocol> track(const std::optional<std::string>& projectId,
                                                       const std::optional<std::string>& deviceId,
                                                       const std::string& eventType,
                                                       const std::optional<std::string>& adjAdid,
                                                       const Value& properties) = 0;
  // The monitoring service's base address.
  virtual std::string getUrl() = 0;
};

}  // namespace zorvan
