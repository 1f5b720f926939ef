#pragma once

#include <functional>
#include <memory>

#include "platform/observation/Cancellable.h"
#include "platform/observation/Signal.h"

namespace zorvan::platform {

// Hands each value it is sent to its current subscribers and keeps nothing. Copies share the
// same subscribers.
template <class T>
class PassthroughSubject {
 public:
  void send(const T& value) const { signal_->emit(value); }
  Cancellable sink(std::function<void(const T&)> receive) const { return signal_->connect(std::move(receive)); }
  std::size_t subscriberCount() const { return signal_->connectionCount(); }
  // Tells two subjects apart (a view keeps one subscription per subject).
  const void* identity() const { return signal_.get(); }

 private:
  std::shared_ptr<Signal<const T&>> signal_ = std::make_shared<Signal<const T&>>();
};

}  // namespace zorvan::platform
