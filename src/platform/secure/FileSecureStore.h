#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

#include "platform/runtime/Executor.h"
#include "platform/secure/SecureStore.h"

namespace zorvan::platform {

// One file per entry in a directory only the user can enter (0700); each file is readable by
// the user only (0600) and replaced atomically (temporary file, flush, rename, flush directory).
// The writer thread reads every entry once, first thing after the store is made, then writes the
// changes in order; callers never touch the disk. A read before that load is done waits for it,
// unless the entry was written or removed since the store was made. Before the load, the writer
// removes the temporaries that a process killed while writing left in the directory (they hold
// an entry's content), except those another live process is writing. A directory that is a
// symbolic link (or in a data folder that is one) is neither read nor written: the entries are
// then kept in memory for this process only, and the writes answer false.
class FileSecureStore final : public SecureStore {
 public:
  // `beforeLoad` (tests) runs on the writer thread just before the load, and may hold it back.
  explicit FileSecureStore(std::string directory, std::function<void()> beforeLoad = {});
  ~FileSecureStore() override;

  std::optional<std::string> read(const std::string& name) override;
  void write(const std::string& name, const std::string& content, Completion completion = nullptr) override;
  void remove(const std::string& name, Completion completion = nullptr) override;
  void synchronize() override;
  bool flush(std::chrono::milliseconds timeout) override;

  // Whether the entries on disk have been read (never waits).
  bool isLoaded() const;

  // Whether the name is that of a temporary left by earlier versions ("<entry>.XXXXXX"), never
  // an entry's.
  static bool isLegacyTemporaryName(const std::string& name);

 private:
  // Whether the folder may be used: not when it, or the data folder, is a symbolic link (logged
  // once). On the writer's thread.
  bool usable(bool create);
  void sweep();
  void load();
  void change(const std::string& name, std::optional<std::string> content, Completion completion);
  static void finish(const Completion& completion, bool stored);

  const std::string directory_;
  mutable std::mutex mutex_;
  std::condition_variable loadedChanged_;
  bool loaded_ = false;
  // The directory could not be listed: entries are then read one by one when asked for.
  bool listingFailed_ = false;
  // What each entry holds as far as this process knows (none: no entry).
  std::map<std::string, std::optional<std::string>> known_;
  bool linkLogged_ = false;  // on the writer's thread
  Executor writer_;
};

}  // namespace zorvan::platform
