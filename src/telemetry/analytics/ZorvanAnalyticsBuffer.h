#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/container/Lazy.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "core/storage/ZorvanStorageDataProtocol.h"
#include "telemetry/analytics/ZorvanAnalyticsBufferProtocol.h"

namespace zorvan {

// Events waiting for consent or network: one entry per event name (the latest), at most kMaxEvents
// names and kMaxBytes of JSON; beyond that the longest waiting entry is dropped with a log line.
// Each entry is a user-defaults row of its own ("analytics_buffer/<name>": the properties and the
// time it was tracked, and "only" the one sink it still waits for when the others took it), written
// only when that entry changes, so an event costs one small row
// however many others wait. The whole-buffer dictionary of earlier versions ("analytics_buffer")
// is read at the start and moved into rows. Any thread; storage is written by one caller at a time.
class ZorvanAnalyticsBuffer : public ZorvanAnalyticsBufferProtocol {
 public:
  static constexpr std::size_t kMaxEvents = 100;
  static constexpr std::size_t kMaxBytes = 256 * 1024;
  // The earlier form: event name -> properties, all in one dictionary.
  static constexpr const char* kStorageKey = "analytics_buffer";
  static constexpr const char* kEntryKeyPrefix = "analytics_buffer/";

  // Loads what an earlier run left.
  explicit ZorvanAnalyticsBuffer(std::shared_ptr<ZorvanStorageDataProtocol> storageData);

  // Kept as tracked now.
  void addValue(const std::optional<Value>& properties, const std::string& eventName) override;
  void addEvent(const std::string& eventName, const Value& properties, std::optional<double> trackedAt) override;
  void addUnsentEvent(const std::string& eventName, const Value& properties, std::optional<double> trackedAt,
                      const std::string& sink) override;
  // Removes the stored entries; an empty buffer touches no storage.
  void clear() override;
  std::optional<Value> getValues() override;
  std::vector<BufferedEvent> bufferedEvents() override;

 private:
  struct Entry {
    Value properties;
    std::optional<double> trackedAt;
    std::optional<std::string> only;
    std::size_t bytes = 0;
    std::uint64_t sequence = 0;  // order of arrival: the smallest waited longest
  };
  // Row writes worked out under the state lock, made after it.
  struct RowWrite {
    std::string name;
    std::optional<Value> row;  // none removes it
  };

  void load();
  void add(const std::string& eventName, const Value& properties, std::optional<double> trackedAt,
           const std::optional<std::string>& only);
  // Drops the longest waiting entries while over a bound; their rows are to be removed.
  void keepWithinBoundsLocked(std::vector<RowWrite>& writes, std::vector<std::string>& dropped);
  void write(const std::vector<RowWrite>& writes);
  static Value rowOf(const Entry& entry);

  std::shared_ptr<ZorvanStorageDataProtocol> storageData_;
  Lazy<ZorvanLoggerProtocol> logger_;
  std::mutex writeMutex_;  // taken first by whoever changes the buffer: rows reach storage in order
  std::mutex mutex_;       // guards the fields below; never held while storage is called
  std::map<std::string, Entry> entries_;
  std::map<std::uint64_t, std::string> order_;  // sequence -> name
  std::size_t bytes_ = 0;
  std::uint64_t nextSequence_ = 0;
};

}  // namespace zorvan
