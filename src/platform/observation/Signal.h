#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/observation/Cancellable.h"

namespace zorvan::platform {

// A list of callbacks. Connecting, cancelling and emitting may happen on any thread; callbacks run
// on the emitting thread, outside the lock, and a callback cancelled before its turn is skipped.
template <class... Args>
class Signal {
 public:
  using Callback = std::function<void(Args...)>;

  Cancellable connect(Callback callback) const {
    auto slot = std::make_shared<Slot>();
    slot->callback = std::move(callback);
    {
      std::lock_guard lock(core_->mutex);
      core_->slots.push_back(slot);
    }
    std::weak_ptr<Core> weakCore = core_;
    std::weak_ptr<Slot> weakSlot = slot;
    return Cancellable([weakCore, weakSlot] {
      auto s = weakSlot.lock();
      if (!s) return;
      s->active.store(false);
      if (auto core = weakCore.lock()) {
        std::lock_guard lock(core->mutex);
        std::erase(core->slots, s);
      }
    });
  }

  void emit(Args... args) const {
    std::vector<std::shared_ptr<Slot>> slots;
    {
      std::lock_guard lock(core_->mutex);
      slots = core_->slots;
    }
    for (auto& slot : slots) {
      if (slot->active.load()) slot->callback(args...);
    }
  }

  std::size_t connectionCount() const {
    std::lock_guard lock(core_->mutex);
    return core_->slots.size();
  }

 private:
  struct Slot {
    Callback callback;
    std::atomic<bool> active{true};
  };
  struct Core {
    std::mutex mutex;
    std::vector<std::shared_ptr<Slot>> slots;
  };
  std::shared_ptr<Core> core_ = std::make_shared<Core>();
};

}  // namespace zorvan::platform
