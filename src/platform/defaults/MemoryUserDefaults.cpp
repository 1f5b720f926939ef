#include "platform/defaults/MemoryUserDefaults.h"

namespace zorvan::platform {

std::optional<Value> MemoryUserDefaults::object(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

bool MemoryUserDefaults::set(const std::string& key, Value value) {
  if (!acceptForStorage(key, value)) return false;
  std::lock_guard lock(mutex_);
  values_[key] = std::move(value);
  ++writes_;
  return true;
}

void MemoryUserDefaults::remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  values_.erase(key);
  ++writes_;
}

bool MemoryUserDefaults::synchronize() { return true; }

int MemoryUserDefaults::writeCount() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

}  // namespace zorvan::platform
