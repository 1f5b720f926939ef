#pragma once

#include <cstdint>
#include <optional>

#include <zorvan/Value.h>

namespace zorvan {

// One play session, start and stop in whole seconds since 1970.
class ZorvanTimeSession {
 public:
  ZorvanTimeSession() = default;
  ZorvanTimeSession(std::int64_t start, std::int64_t stop) : startTime_(start), stopTime_(stop) {}

  std::int64_t startTime() const { return startTime_; }
  void setStartTime(std::int64_t value) { startTime_ = value; }
  std::int64_t stopTime() const { return stopTime_; }
  void setStopTime(std::int64_t value) { stopTime_ = value; }

  // The session's length, stop minus start; held at the ends of the 64-bit range instead of
  // overflowing when a stored record holds extreme values.
  std::int64_t calculate() const;

  // Writes the session into a keyed archive under "_startTime" and "_stopTime".
  void encode(Value& archive) const;
  // None when either key is missing or does not hold a 64-bit integer.
  static std::optional<ZorvanTimeSession> fromCoder(const Value& archive);

  bool operator==(const ZorvanTimeSession&) const = default;

 private:
  std::int64_t startTime_ = 0;
  std::int64_t stopTime_ = 0;
};

}  // namespace zorvan
