#pragma once

#include <utility>

#include "platform/observation/Binding.h"
#include "platform/observation/ObservableObject.h"

namespace zorvan::platform {

// A property of an observable object that announces each change through its owner. Read and
// written on the main thread, like everything a screen shows.
template <class T>
class Published {
 public:
  explicit Published(const ObservableObject* owner, T initial = T{}) : owner_(owner), value_(std::move(initial)) {}
  Published(const Published&) = delete;
  Published& operator=(const Published&) = delete;

  const T& get() const {
    owner_->noteRead();
    return value_;
  }
  const T& operator()() const { return get(); }

  void set(T value) {
    owner_->sendWillChange();
    value_ = std::move(value);
  }
  Published& operator=(T value) {
    set(std::move(value));
    return *this;
  }

  // Valid while the owner lives.
  Binding<T> binding() {
    return Binding<T>([this] { return get(); }, [this](T v) { set(std::move(v)); });
  }

 private:
  const ObservableObject* owner_;
  T value_;
};

}  // namespace zorvan::platform
