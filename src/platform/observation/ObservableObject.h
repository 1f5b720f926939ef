#pragma once

#include <functional>

#include "platform/observation/Cancellable.h"
#include "platform/observation/Signal.h"

namespace zorvan::platform {

// An object whose published properties announce each change before it happens. Views that read
// it while rendering are rendered again after it changes.
class ObservableObject {
 public:
  ObservableObject() = default;
  virtual ~ObservableObject() = default;
  ObservableObject(const ObservableObject&) = delete;
  ObservableObject& operator=(const ObservableObject&) = delete;

  Cancellable observeWillChange(std::function<void()> callback) const {
    return willChange_.connect(std::move(callback));
  }
  // Announces a change (published properties call it before they store a new value).
  void sendWillChange() const { willChange_.emit(); }
  // Tells a render running on this thread that it depends on this object.
  void noteRead() const;

 private:
  Signal<> willChange_;
};

// While it lives, every object read on this thread is reported to it (a render collecting what
// it depends on). Scopes nest; the innermost one hears the reads.
class ObservationScope {
 public:
  explicit ObservationScope(std::function<void(const ObservableObject&)> onRead);
  ~ObservationScope();
  ObservationScope(const ObservationScope&) = delete;
  ObservationScope& operator=(const ObservationScope&) = delete;

 private:
  friend class ObservableObject;
  std::function<void(const ObservableObject&)> onRead_;
  ObservationScope* outer_;
};

}  // namespace zorvan::platform
