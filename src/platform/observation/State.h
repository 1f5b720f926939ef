#pragma once

#include <memory>

#include "platform/observation/Binding.h"
#include "platform/observation/ObservableObject.h"

namespace zorvan::platform {

// A value a view owns for as long as it is shown (a flag copied from a subject, say). Writing it
// renders the view again, like a published property. Copies share the value.
template <class T>
class State {
 public:
  explicit State(T initial = T{}) : box_(std::make_shared<Box>(std::move(initial))) {}

  const T& get() const {
    box_->noteRead();
    return box_->value;
  }
  const T& operator()() const { return get(); }
  void set(T value) const {
    box_->sendWillChange();
    box_->value = std::move(value);
  }

  Binding<T> binding() const {
    auto box = box_;
    return Binding<T>(
        [box] {
          box->noteRead();
          return box->value;
        },
        [box](T v) {
          box->sendWillChange();
          box->value = std::move(v);
        });
  }

 private:
  struct Box : ObservableObject {
    explicit Box(T v) : value(std::move(v)) {}
    T value;
  };
  std::shared_ptr<Box> box_;
};

}  // namespace zorvan::platform
