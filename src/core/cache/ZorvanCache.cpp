/*
 * Keeps a mutex-guarded map of the last text stored under each key, so that doAction can skip an
 * action whose value has not changed.
 */
#include <zorvan/ZorvanCache.h>

namespace zorvan {

void ZorvanCache::doAction(const std::function<void()>& action, const std::string& value, const std::string& key) {
  {
    std::lock_guard lock(mutex_);
    auto it = data_.find(key);
    if (it != data_.end() && it->second == value) return;
  }
  // The action may call back into the cache; no lock is held while it runs.
  if (action) action();
  // Stored only after the action returns: if it throws, the old entry stays and the same value
  // runs the action again.
  std::lock_guard lock(mutex_);
  data_[key] = value;
}

std::map<std::string, std::string> ZorvanCache::data() const {
  std::lock_guard lock(mutex_);
  return data_;
}

bool ZorvanCache::holds(const std::string& key, const std::string& value) const {
  std::lock_guard lock(mutex_);
  auto it = data_.find(key);
  return it != data_.end() && it->second == value;
}

void ZorvanCache::set(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  data_[key] = value;
}

void ZorvanCache::removeUnder(const std::string& key) {
  const std::string below = key + "/";
  std::lock_guard lock(mutex_);
  data_.erase(key);
  // Keys are sorted, so those below "a" stand together from "a/" on: "a/b" is erased, "ab" stays.
  for (auto it = data_.lower_bound(below); it != data_.end() && it->first.rfind(below, 0) == 0;) it = data_.erase(it);
}

}  // namespace zorvan
