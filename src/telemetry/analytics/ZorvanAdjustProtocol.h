#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <zorvan/Value.h>

namespace zorvan {

namespace platform {
class AdjustEvent;
}

// The Adjust attribution sink: mapped events, the purchase revenue event, attribution data.
class ZorvanAdjustProtocol {
 public:
  using ConversionCallback = std::function<void(const std::optional<Value>& attribution)>;
  using Event = std::shared_ptr<platform::AdjustEvent>;

  virtual ~ZorvanAdjustProtocol() = default;
  virtual void initialize(ConversionCallback onConversionData) = 0;
  virtual void trackEvent(const std::string& name, const std::optional<Value>& values) = 0;
  virtual Event setupEvent(const std::optional<Value>& values, const std::string& eventName) = 0;
  virtual Event setupPurchaseEvent(const std::optional<Value>& values, Event event) = 0;
  virtual Event setupValuesForEvent(const std::optional<Value>& values, Event event) = 0;
  // The Adjust device id, or none.
  virtual std::optional<std::string> getAdid() = 0;
};

}  // namespace zorvan
