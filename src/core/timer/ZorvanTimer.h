#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "core/timer/ZorvanTimerDelegate.h"
#include "platform/runtime/Timer.h"

namespace zorvan {

// A one-shot time-out on the main queue: start() arms it for `time` seconds, and only the latest
// start can reach the delegate. The holder stops it by invalidating and clearing `timer`.
// Used on the main thread.
class ZorvanTimer {
 public:
  ZorvanTimer();
  ZorvanTimer(const ZorvanTimer&) = delete;
  ZorvanTimer& operator=(const ZorvanTimer&) = delete;
  // A pending time-out dies with its timer.
  ~ZorvanTimer();

  // Held weakly: a delegate that is gone when the time-out comes hears nothing.
  std::shared_ptr<ZorvanTimerDelegate> delegate() const;
  void setDelegate(std::weak_ptr<ZorvanTimerDelegate> delegate);
  std::optional<double> time() const { return time_; }
  void setTime(std::optional<double> seconds) { time_ = seconds; }
  // The platform timer made by the last start(); it stays here after firing until cleared.
  const std::shared_ptr<platform::Timer>& timer() const { return timer_; }
  void setTimer(std::shared_ptr<platform::Timer> timer) { timer_ = std::move(timer); }

  // Replaces any armed timer by a new one of `time` seconds; without a time, does nothing.
  void start();
  // Invalidates and clears `timer`.
  void stop();

 private:
  // Outlives this object inside a pending timer's action, so a late firing touches nothing freed.
  struct Target {
    std::mutex mutex;
    std::weak_ptr<ZorvanTimerDelegate> delegate;
  };

  std::shared_ptr<Target> target_;
  std::optional<double> time_;
  std::shared_ptr<platform::Timer> timer_;
};

}  // namespace zorvan
