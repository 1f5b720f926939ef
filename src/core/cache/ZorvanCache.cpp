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
  std::lock_guard lock(mutex_);
  data_[key] = value;
}

std::map<std::string, std::string> ZorvanCache::data() const {
  std::lock_guard lock(mutex_);
  return data_;
}

}  // namespace zorvan
