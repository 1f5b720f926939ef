/*
 * Keeps the installed hook behind a mutex, with an atomic flag that spares callers the lock while
 * there is none.
 */
#include "platform/files/FileFaults.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace zorvan::platform {

namespace {

std::atomic<bool> installed{false};

std::mutex& faultMutex() {
  // Never freed, so it stays usable while static objects are destroyed at exit.
  static auto* m = new std::mutex;
  return *m;
}

std::shared_ptr<FileFault>& currentFault() {
  static auto* f = new std::shared_ptr<FileFault>;
  return *f;
}

}  // namespace

void setFileFault(FileFault fault) {
  std::lock_guard lock(faultMutex());
  currentFault() = fault ? std::make_shared<FileFault>(std::move(fault)) : nullptr;
  installed.store(currentFault() != nullptr);
}

int injectedFileFault(FileOperation operation, const std::string& path) {
  if (!installed.load(std::memory_order_relaxed)) return 0;
  std::shared_ptr<FileFault> fault;
  {
    std::lock_guard lock(faultMutex());
    // The copy keeps the hook alive if it is replaced meanwhile and lets it run outside the lock.
    fault = currentFault();
  }
  return fault ? (*fault)(operation, path) : 0;
}

}  // namespace zorvan::platform
