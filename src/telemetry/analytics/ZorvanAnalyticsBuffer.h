#pragma once

#include <memory>
#include <mutex>

#include "core/storage/ZorvanStorageDataProtocol.h"
#include "telemetry/analytics/ZorvanAnalyticsBufferProtocol.h"

namespace zorvan {

// Stand-in until the analytics work: keeps the buffer in memory only and records its calls in the
// stand-in journal.
class ZorvanAnalyticsBuffer : public ZorvanAnalyticsBufferProtocol {
 public:
  explicit ZorvanAnalyticsBuffer(std::shared_ptr<ZorvanStorageDataProtocol> storageData);
  void addValue(const std::optional<Value>& properties, const std::string& eventName) override;
  void clear() override;
  std::optional<Value> getValues() override;

 private:
  [[maybe_unused]] std::shared_ptr<ZorvanStorageDataProtocol> storageData_;
  std::mutex mutex_;
  Value values_ = Value::object();
};

}  // namespace zorvan
