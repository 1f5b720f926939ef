#pragma once

#include <optional>
#include <string>
#include <vector>

#include <zorvan/Value.h>

namespace zorvan {

// One event waiting in the buffer: its merged properties and when it was tracked (seconds since
// 1970; none for an entry kept by an earlier version, which did not keep the time).
struct BufferedEvent {
  std::string name;
  Value properties;
  std::optional<double> trackedAt;
  // The one sink it still waits for (the others took it); none: every sink.
  std::optional<std::string> only;
};

// Events waiting for consent or network: the latest properties of each event name, persisted.
class ZorvanAnalyticsBufferProtocol {
 public:
  virtual ~ZorvanAnalyticsBufferProtocol() = default;
  virtual void addValue(const std::optional<Value>& properties, const std::string& eventName) = 0;
  virtual void clear() = 0;
  // Event name to properties; none only before anything was loaded.
  virtual std::optional<Value> getValues() = 0;

  // addValue() with the time the event was tracked.
  virtual void addEvent(const std::string& eventName, const Value& properties, std::optional<double> trackedAt) {
    (void)trackedAt;
    addValue(properties, eventName);
  }
  // An event that every sink but `sink` took: it waits for that one alone. Of two events of a name
  // the later tracked is kept.
  virtual void addUnsentEvent(const std::string& eventName, const Value& properties, std::optional<double> trackedAt,
                              const std::string& sink) {
    (void)eventName, (void)properties, (void)trackedAt, (void)sink;
  }
  // The waiting events with their times, the longest waiting first.
  virtual std::vector<BufferedEvent> bufferedEvents() {
    std::vector<BufferedEvent> out;
    if (auto values = getValues()) {
      for (const auto& [name, properties] : values->items()) out.push_back({name, properties, std::nullopt, std::nullopt});
    }
    return out;
  }
};

}  // namespace zorvan
