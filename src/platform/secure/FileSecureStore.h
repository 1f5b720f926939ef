#pragma once

#include <map>
#include <mutex>

#include "platform/runtime/Executor.h"
#include "platform/secure/SecureStore.h"

namespace zorvan::platform {

// One file per entry in a directory only the user can enter (0700); each file is readable by
// the user only (0600) and replaced atomically (temporary file, flush, rename, flush directory).
class FileSecureStore final : public SecureStore {
 public:
  explicit FileSecureStore(std::string directory);
  ~FileSecureStore() override;

  std::optional<std::string> read(const std::string& name) override;
  void write(const std::string& name, const std::string& content, Completion completion = nullptr) override;
  void remove(const std::string& name, Completion completion = nullptr) override;
  void synchronize() override;
  bool flush(std::chrono::milliseconds timeout) override;

 private:
  void change(const std::string& name, std::optional<std::string> content, Completion completion);
  static void finish(const Completion& completion, bool stored);

  const std::string directory_;
  std::mutex mutex_;
  // What each entry holds as far as this process knows (none: no entry); filled on first read.
  std::map<std::string, std::optional<std::string>> known_;
  Executor writer_;
};

}  // namespace zorvan::platform
