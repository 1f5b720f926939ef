/*
 * Keeps each value as a shared immutable object in a sorted map under one mutex, so a reader's
 * pointer stays valid after the key is replaced or removed. Changes are counted and announced
 * through noteChange while the lock is still held.
 */
#include "platform/defaults/MemoryUserDefaults.h"

namespace zorvan::platform {

std::optional<Value> MemoryUserDefaults::object(const std::string& key) const {
  auto found = sharedObject(key);
  if (!found) return std::nullopt;
  // Copied after sharedObject let the lock go, so a large value does not hold up others.
  return *found;
}

std::shared_ptr<const Value> MemoryUserDefaults::sharedObject(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : it->second;
}

std::vector<std::string> MemoryUserDefaults::keys(const std::string& prefix) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  // Keys sharing a prefix are adjacent in the sorted map, so the walk stops at the first mismatch.
  for (auto it = values_.lower_bound(prefix); it != values_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
       ++it) {
    out.push_back(it->first);
  }
  return out;
}

bool MemoryUserDefaults::set(const std::string& key, Value value) {
  // A refused value leaves the map and the write count untouched.
  if (!acceptForStorage(key, value)) return false;
  auto shared = std::make_shared<const Value>(std::move(value));
  std::lock_guard lock(mutex_);
  // The value replaced is freed after the lock is let go (the swap hands it to `shared`).
  values_[key].swap(shared);
  ++writes_;
  noteChange();
  return true;
}

void MemoryUserDefaults::remove(const std::string& key) {
  // Declared before the lock, so the value is freed after the mutex is released.
  std::shared_ptr<const Value> removed;
  std::lock_guard lock(mutex_);
  if (auto it = values_.find(key); it != values_.end()) {
    removed = std::move(it->second);
    values_.erase(it);
  }
  // Removing an absent key counts too.
  ++writes_;
  noteChange();
}

bool MemoryUserDefaults::synchronize() { return true; }

int MemoryUserDefaults::writeCount() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

}  // namespace zorvan::platform
