#pragma once

#include <memory>
#include <mutex>

#include "core/container/Container.h"

namespace zorvan {

// A collaborator resolved from the shared container on first use, then kept.
template <class T>
class Lazy {
 public:
  Lazy() = default;
  explicit Lazy(std::shared_ptr<T> instance) : instance_(std::move(instance)) {}
  Lazy(const Lazy&) = delete;
  Lazy& operator=(const Lazy&) = delete;

  std::shared_ptr<T> get() const {
    {
      std::lock_guard lock(mutex_);
      if (instance_) return instance_;
    }
    // Resolved outside our lock, so a factory that reads other collaborators cannot deadlock.
    auto resolved = Container::shared()->resolve<T>();
    std::lock_guard lock(mutex_);
    if (!instance_) instance_ = std::move(resolved);
    return instance_;
  }
  T* operator->() const { return get().get(); }
  T& operator*() const { return *get(); }

  void set(std::shared_ptr<T> instance) {
    std::lock_guard lock(mutex_);
    instance_ = std::move(instance);
  }
  bool isResolved() const {
    std::lock_guard lock(mutex_);
    return instance_ != nullptr;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::shared_ptr<T> instance_;
};

}  // namespace zorvan
