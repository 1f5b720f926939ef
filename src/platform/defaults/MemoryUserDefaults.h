#pragma once

#include <map>
#include <mutex>

#include "platform/defaults/UserDefaults.h"

namespace zorvan::platform {

// User defaults in memory only, for tests: it applies the same storage rules as the real store
// and counts what its callers did.
class MemoryUserDefaults final : public UserDefaults {
 public:
  std::optional<Value> object(const std::string& key) const override;
  std::shared_ptr<const Value> sharedObject(const std::string& key) const override;
  std::vector<std::string> keys(const std::string& prefix) const override;
  bool set(const std::string& key, Value value) override;
  void remove(const std::string& key) override;
  bool synchronize() override;
  bool flush(std::chrono::milliseconds) override { return true; }

  // Writes and removals made so far.
  int writeCount() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const Value>> values_;
  int writes_ = 0;
};

}  // namespace zorvan::platform
