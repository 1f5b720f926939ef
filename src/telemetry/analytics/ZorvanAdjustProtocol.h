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

  // What an event that could not go is handed back as: its name, values and time.
  using NotSent = std::function<void(const std::string& name, const Value& values, std::optional<double> trackedAt)>;
  // trackEvent() for an event tracked at that time (seconds since 1970), which may be a while ago.
  virtual void trackEventAt(const std::string& name, const std::optional<Value>& values, std::optional<double> trackedAt) {
    (void)trackedAt;
    trackEvent(name, values);
  }
  // Where events go that waited for a session the service did not take.
  virtual void setNotSentHandler(NotSent handler) { (void)handler; }
  // The app came back from the background.
  virtual void applicationWillEnterForeground() {}
  // The process is ending: events waiting for a session go to the not-sent handler.
  virtual void handBackWaitingEvents() {}
};

}  // namespace zorvan
