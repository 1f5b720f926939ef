#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace zorvan::platform {

// A process-wide instance that is made on first use and that tests (or the game) may replace.
// Declare it as a never-destroyed static, so that no instance is torn down at process exit.
template <class T>
class ProcessInstance {
 public:
  explicit ProcessInstance(std::function<std::shared_ptr<T>()> make) : make_(std::move(make)) {}

  std::shared_ptr<T> get() {
    std::lock_guard lock(mutex_);
    if (!instance_) instance_ = make_();
    return instance_;
  }

  // The instance when one is there, without making one.
  std::shared_ptr<T> existing() {
    std::lock_guard lock(mutex_);
    return instance_;
  }

  // None makes a new one on next use. The replaced instance is released outside the lock.
  void set(std::shared_ptr<T> instance) {
    std::shared_ptr<T> previous;
    {
      std::lock_guard lock(mutex_);
      previous = std::exchange(instance_, std::move(instance));
    }
  }

 private:
  std::mutex mutex_;
  std::function<std::shared_ptr<T>()> make_;
  std::shared_ptr<T> instance_;
};

}  // namespace zorvan::platform
