/*
 * Supplies the real clock and a hand-driven one, and holds the instance that clock() gives out.
 * The system clock is made on first use unless setClock() installed another before.
 */
#include "platform/runtime/Clock.h"

#include "platform/runtime/ProcessInstance.h"

namespace zorvan::platform {

TimePoint SystemClock::now() const {
  return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
}

double SystemClock::secondsSince1970() const {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

ManualClock::ManualClock(double secondsSince1970) : wall_(secondsSince1970) {}

TimePoint ManualClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

double ManualClock::secondsSince1970() const {
  std::lock_guard lock(mutex_);
  return wall_;
}

void ManualClock::advance(Duration by) {
  // Both times move under one lock, so timers and stamps stay in step: advancing by 1.5 s adds 1.5
  // to the wall time too.
  std::lock_guard lock(mutex_);
  now_ += by;
  wall_ += std::chrono::duration<double>(by).count();
}

// Moves the wall time alone, as when a user resets the date; now() stays put, so delays are
// unaffected.
void ManualClock::setSecondsSince1970(double value) {
  std::lock_guard lock(mutex_);
  wall_ = value;
}

namespace {
ProcessInstance<Clock>& installed() {
  static auto* instance = new ProcessInstance<Clock>([] { return std::make_shared<SystemClock>(); });
  return *instance;
}
}  // namespace

std::shared_ptr<Clock> clock() { return installed().get(); }

void setClock(std::shared_ptr<Clock> clock) { installed().set(std::move(clock)); }

}  // namespace zorvan::platform
