#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "core/container/Lazy.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "core/storage/ZorvanStorageDataProtocol.h"
#include "telemetry/analytics/ZorvanAnalyticsBufferProtocol.h"

namespace zorvan {

// Events waiting for consent or network, persisted under "analytics_buffer": one entry per event
// name (the latest), at most kMaxEvents names and kMaxBytes of JSON; beyond that the oldest entry
// is dropped with a log line. Any thread.
class ZorvanAnalyticsBuffer : public ZorvanAnalyticsBufferProtocol {
 public:
  static constexpr std::size_t kMaxEvents = 100;
  static constexpr std::size_t kMaxBytes = 256 * 1024;
  static constexpr const char* kStorageKey = "analytics_buffer";

  // Loads what an earlier run left.
  explicit ZorvanAnalyticsBuffer(std::shared_ptr<ZorvanStorageDataProtocol> storageData);

  void addValue(const std::optional<Value>& properties, const std::string& eventName) override;
  // Removes the stored buffer; an empty buffer touches no storage.
  void clear() override;
  std::optional<Value> getValues() override;

 private:
  void dropOldestLocked();
  void save(const Value& snapshot, std::uint64_t version);

  std::shared_ptr<ZorvanStorageDataProtocol> storageData_;
  Lazy<ZorvanLoggerProtocol> logger_;
  std::mutex mutex_;  // guards the four fields below
  Value values_ = Value::object();
  std::deque<std::string> order_;  // event names, oldest first
  std::size_t bytes_ = 0;
  std::uint64_t version_ = 0;
  std::mutex writeMutex_;  // keeps the stored copy at the newest version when writers race
  std::uint64_t written_ = 0;
};

}  // namespace zorvan
