#pragma once

#include <atomic>
#include <functional>

#include "platform/runtime/Clock.h"

namespace zorvan::platform {

class RunLoop;

// A timer scheduled on a run loop: one-shot or repeating, stopped with invalidate().
// A repeating timer that falls behind skips the firings it missed, as the phone's timers do.
class Timer {
 public:
  using Action = std::function<void(Timer&)>;

  Timer(Duration interval, bool repeats, Action action, TimePoint fireDate);

  void invalidate() { valid_.store(false); }
  bool isValid() const { return valid_.load(); }

 private:
  friend class RunLoop;
  const Duration interval_;
  const bool repeats_;
  Action action_;
  TimePoint fireDate_;  // guarded by the owning run loop
  std::atomic<bool> valid_{true};
};

}  // namespace zorvan::platform
