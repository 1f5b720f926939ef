/*
 * Arms a one-shot timer on the main run loop and passes its firing to a weakly held delegate. The
 * delegate sits in a shared, mutex-guarded block that the scheduled action captures in place of
 * this object, so a setDelegate() after start() still changes who is told.
 */
#include "core/timer/ZorvanTimer.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/RunLoop.h"

namespace zorvan {

namespace {
// Anything longer is as good as never and would overflow the clock's arithmetic.
constexpr double kLongestSeconds = 1e9;
}  // namespace

ZorvanTimer::ZorvanTimer() : target_(std::make_shared<Target>()) {}

ZorvanTimer::~ZorvanTimer() {
  if (timer_) timer_->invalidate();
}

std::shared_ptr<ZorvanTimerDelegate> ZorvanTimer::delegate() const {
  std::lock_guard lock(target_->mutex);
  return target_->delegate.lock();
}

void ZorvanTimer::setDelegate(std::weak_ptr<ZorvanTimerDelegate> delegate) {
  std::lock_guard lock(target_->mutex);
  target_->delegate = std::move(delegate);
}

void ZorvanTimer::start() {
  // NaN is turned away before the clamp, which would let it through because its comparisons are
  // all false. A timer armed earlier keeps running in this case.
  if (!time_ || std::isnan(*time_)) return;
  if (timer_) timer_->invalidate();
  const double seconds = std::clamp(*time_, 0.0, kLongestSeconds);
  timer_ = platform::RunLoop::main().scheduleTimer(platform::seconds(seconds), false,
                                                   [target = target_](platform::Timer&) {
                                                     std::shared_ptr<ZorvanTimerDelegate> delegate;
                                                     {
                                                       // The lock covers only taking a strong reference.
                                                       // timeOut() runs outside it, so the delegate may
                                                       // call setDelegate() without deadlock.
                                                       std::lock_guard lock(target->mutex);
                                                       delegate = target->delegate.lock();
                                                     }
                                                     if (delegate) delegate->timeOut();
                                                   });
}

void ZorvanTimer::stop() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

}  // namespace zorvan
