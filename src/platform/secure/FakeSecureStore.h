#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "platform/secure/SecureStore.h"

namespace zorvan::platform {

// A secure store in memory for tests. It can be told to fail its writes (the entry then keeps
// its old content), and it records each operation as "read <name>", "write <name>", "remove <name>".
// Completions run before write() and remove() return.
class FakeSecureStore final : public SecureStore {
 public:
  std::optional<std::string> read(const std::string& name) override;
  void write(const std::string& name, const std::string& content, Completion completion = nullptr) override;
  void remove(const std::string& name, Completion completion = nullptr) override;
  void synchronize() override {}
  bool flush(std::chrono::milliseconds) override { return true; }

  void setFailWrites(bool fail) { failWrites_ = fail; }
  std::vector<std::string> operations() const;
  std::optional<std::string> entry(const std::string& name) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> entries_;
  std::vector<std::string> operations_;
  std::atomic<bool> failWrites_{false};
};

}  // namespace zorvan::platform
