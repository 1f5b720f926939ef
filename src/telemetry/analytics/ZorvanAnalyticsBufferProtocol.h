#pragma once

#include <optional>
#include <string>

#include <zorvan/Value.h>

namespace zorvan {

// Events waiting for consent or network: the latest properties of each event name, persisted.
class ZorvanAnalyticsBufferProtocol {
 public:
  virtual ~ZorvanAnalyticsBufferProtocol() = default;
  virtual void addValue(const std::optional<Value>& properties, const std::string& eventName) = 0;
  virtual void clear() = 0;
  // Event name to properties; none only before anything was loaded.
  virtual std::optional<Value> getValues() = 0;
};

}  // namespace zorvan
