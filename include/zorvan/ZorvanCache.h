#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace zorvan {

// Skips work whose value has not changed: remembers, per key, the last value an action ran for.
// Held in memory only.
class ZorvanCache {
 public:
  // Runs the action at once on the caller's thread unless this exact value is already recorded
  // under the key, then records it.
  void doAction(const std::function<void()>& action, const std::string& value, const std::string& key);

  std::map<std::string, std::string> data() const;

  // Whether exactly this value is recorded under the key.
  bool holds(const std::string& key, const std::string& value) const;
  void set(const std::string& key, const std::string& value);
  // Forgets the key and every key below it ("key/...").
  void removeUnder(const std::string& key);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> data_;
};

}  // namespace zorvan
