#include "platform/runtime/StepProbe.h"

#include <atomic>

namespace zorvan::platform {

namespace {
std::atomic<StepWatcher> watcher{nullptr};
}  // namespace

void setStepWatcher(StepWatcher w) { watcher.store(w, std::memory_order_release); }

void passStep(const char* step) {
  if (auto w = watcher.load(std::memory_order_acquire)) w(step);
}

}  // namespace zorvan::platform
