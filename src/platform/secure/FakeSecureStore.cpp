/*
 * Keeps entries in a map and logs each call under one mutex, so a test can inspect both through
 * entry() and operations(), neither of which adds to the log.
 */
#include "platform/secure/FakeSecureStore.h"

namespace zorvan::platform {

std::optional<std::string> FakeSecureStore::read(const std::string& name) {
  std::lock_guard lock(mutex_);
  operations_.push_back("read " + name);
  auto it = entries_.find(name);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void FakeSecureStore::write(const std::string& name, const std::string& content, Completion completion) {
  // Read once, so the map and the completion agree even if setFailWrites() is called meanwhile.
  const bool stored = !failWrites_;
  {
    std::lock_guard lock(mutex_);
    operations_.push_back("write " + name);
    if (stored) entries_[name] = content;
  }
  // Outside the lock: mutex_ is not recursive, and a completion may call the store again.
  if (completion) completion(stored);
}

void FakeSecureStore::remove(const std::string& name, Completion completion) {
  const bool stored = !failWrites_;
  {
    std::lock_guard lock(mutex_);
    operations_.push_back("remove " + name);
    if (stored) entries_.erase(name);
  }
  if (completion) completion(stored);
}

std::vector<std::string> FakeSecureStore::operations() const {
  std::lock_guard lock(mutex_);
  return operations_;
}

std::optional<std::string> FakeSecureStore::entry(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(name);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

}  // namespace zorvan::platform
