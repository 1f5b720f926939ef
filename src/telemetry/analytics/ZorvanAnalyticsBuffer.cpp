#include "telemetry/analytics/ZorvanAnalyticsBuffer.h"

#include "core/standin/StandInJournal.h"

namespace zorvan {

ZorvanAnalyticsBuffer::ZorvanAnalyticsBuffer(std::shared_ptr<ZorvanStorageDataProtocol> storageData)
    : storageData_(std::move(storageData)) {}

void ZorvanAnalyticsBuffer::addValue(const std::optional<Value>& properties, const std::string& eventName) {
  StandInJournal::record("ZorvanAnalyticsBuffer", "addValue", eventName);
  std::lock_guard lock(mutex_);
  if (properties) values_[eventName] = *properties;
}

void ZorvanAnalyticsBuffer::clear() {
  StandInJournal::record("ZorvanAnalyticsBuffer", "clear");
  std::lock_guard lock(mutex_);
  values_ = Value::object();
}

std::optional<Value> ZorvanAnalyticsBuffer::getValues() {
  std::lock_guard lock(mutex_);
  return values_;
}

}  // namespace zorvan
