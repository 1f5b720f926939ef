#include "telemetry/analytics/ZorvanAnalyticsBuffer.h"

#include <algorithm>

#include "telemetry/analytics/PropertyListValues.h"

namespace zorvan {

namespace {

std::size_t entryBytes(const std::string& name, const Value& properties) {
  return name.size() + properties.dump(-1, ' ', false, Value::error_handler_t::replace).size();
}

}  // namespace

ZorvanAnalyticsBuffer::ZorvanAnalyticsBuffer(std::shared_ptr<ZorvanStorageDataProtocol> storageData)
    : storageData_(std::move(storageData)) {
  auto stored = storageData_ ? storageData_->loadDictionary(kStorageKey) : std::nullopt;
  if (!stored || !stored->is_object()) return;
  for (auto& [name, properties] : stored->items()) {
    if (!properties.is_object()) continue;
    bytes_ += entryBytes(name, properties);
    order_.push_back(name);
    values_[name] = std::move(properties);
  }
}

void ZorvanAnalyticsBuffer::addValue(const std::optional<Value>& properties, const std::string& eventName) {
  std::optional<Value> entry;
  std::size_t bytes = 0;
  if (properties && properties->is_object()) {
    entry = propertyListForm(*properties);
    bytes = entryBytes(eventName, *entry);
  }
  std::vector<std::string> dropped;
  Value snapshot;
  std::uint64_t version = 0;
  bool tooLarge = false;
  {
    std::lock_guard lock(mutex_);
    if (entry && bytes > kMaxBytes) {
      tooLarge = true;
    } else if (entry) {
      if (values_.contains(eventName)) {
        bytes_ -= entryBytes(eventName, values_[eventName]);
        order_.erase(std::find(order_.begin(), order_.end(), eventName));
      }
      values_[eventName] = std::move(*entry);
      order_.push_back(eventName);
      bytes_ += bytes;
      while (order_.size() > kMaxEvents || bytes_ > kMaxBytes) {
        dropped.push_back(order_.front());
        dropOldestLocked();
      }
    }
    snapshot = values_;
    version = ++version_;
  }
  if (tooLarge) {
    logger_->verboseError("analytics buffer: the event " + eventName + " is too large to keep", std::nullopt);
  }
  for (const auto& name : dropped) {
    logger_->verboseError("analytics buffer is full: dropped the oldest event " + name, std::nullopt);
  }
  save(snapshot, version);
}

void ZorvanAnalyticsBuffer::dropOldestLocked() {
  const std::string name = order_.front();
  order_.pop_front();
  bytes_ -= entryBytes(name, values_[name]);
  values_.erase(name);
}

void ZorvanAnalyticsBuffer::clear() {
  std::uint64_t version = 0;
  {
    std::lock_guard lock(mutex_);
    if (values_.empty()) return;
    values_ = Value::object();
    order_.clear();
    bytes_ = 0;
    version = ++version_;
  }
  std::lock_guard write(writeMutex_);
  if (version <= written_) return;
  written_ = version;
  if (storageData_) storageData_->removeObject(kStorageKey);
}

std::optional<Value> ZorvanAnalyticsBuffer::getValues() {
  std::lock_guard lock(mutex_);
  return values_;
}

void ZorvanAnalyticsBuffer::save(const Value& snapshot, std::uint64_t version) {
  std::lock_guard write(writeMutex_);
  if (version <= written_) return;
  written_ = version;
  if (storageData_) storageData_->saveDictionary(snapshot, kStorageKey);
}

}  // namespace zorvan
