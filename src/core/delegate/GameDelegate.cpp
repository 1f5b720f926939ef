/*
 * Keeps a replaceable function pointer and calls it on every request, so the delegate itself is
 * never stored here.
 */
#include "core/delegate/GameDelegate.h"

#include <atomic>

namespace zorvan {
namespace {
std::atomic<GameDelegateSource> source{nullptr};
}

std::shared_ptr<ZorvanDelegate> gameDelegate() {
  auto get = source.load(std::memory_order_acquire);
  return get ? get() : nullptr;
}

void setGameDelegateSource(GameDelegateSource get) { source.store(get, std::memory_order_release); }

}  // namespace zorvan
