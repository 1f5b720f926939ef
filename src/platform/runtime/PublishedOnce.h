#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "platform/runtime/LibraryThread.h"

namespace zorvan::platform {

// A value made once, usually by a thread started for it, and read without a lock once published;
// a reader before then waits for it. The first value published is kept, later ones are dropped.
template <class T>
class PublishedOnce {
 public:
  // Makes the value on a background thread named `name`; with no thread to be had, the first
  // reader makes it (after its wait).
  template <class Make>
  static void makeInBackground(std::shared_ptr<PublishedOnce> target, std::string name, Make make) {
    try {
      LibraryThread(std::move(name), [target = std::move(target), make = std::move(make)]() mutable {
        target->publish(make());
      }).release();
    } catch (const std::system_error&) {
    }
  }

  // The value, waiting at most `bound` for it; then, the making thread stuck or never run, it is
  // made here rather than answered with a guess.
  template <class Make>
  const T& get(std::chrono::milliseconds bound, Make&& make) {
    if (const T* ready = published()) return *ready;
    if (const T* ready = await(bound)) return *ready;
    publish(make());
    return *published();
  }

  const T* published() const { return published_.load(std::memory_order_acquire); }

  void publish(T value) {
    {
      std::lock_guard lock(mutex_);
      if (owned_) return;
      owned_ = std::make_unique<const T>(std::move(value));
      published_.store(owned_.get(), std::memory_order_release);
    }
    ready_.notify_all();
  }

  const T* await(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    ready_.wait_for(lock, bound, [&] { return published() != nullptr; });
    return published();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::unique_ptr<const T> owned_;
  std::atomic<const T*> published_{nullptr};
};

}  // namespace zorvan::platform
