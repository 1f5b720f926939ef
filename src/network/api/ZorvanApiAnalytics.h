#pragma once

#include <memory>

#include <zorvan/ZorvanApiAnalyticsProtocol.h>
#include <zorvan/ZorvanHttpConnectionProtocol.h>

namespace zorvan {

// Builds the event requests of the publisher's monitoring service.
class ZorvanApiAnalytics final : public ZorvanApiAnalyticsProtocol {
 public:
  explicit ZorvanApiAnalytics(std::shared_ptr<ZorvanHttpConnectionProtocol> connection);

  std::shared_ptr<ZorvanRequestProtocol> track(const std::optional<std::string>& projectId,
                                               const std::optional<std::string>& deviceId,
                                               const std::string& eventType, const std::optional<std::string>& adjAdid,
                                               const Value& properties) override;
  std::string getUrl() override;

  // Seconds since 1970 as the shortest decimal text that reads back to the same double, always
  // with a decimal point ("1700000000.0", "1700000000.25").
  static std::string eventTimeText(double secondsSince1970);

 private:
  std::shared_ptr<ZorvanHttpConnectionProtocol> connection_;
};

}  // namespace zorvan
