#pragma once

#include <chrono>
#include <memory>
#include <mutex>

namespace zorvan::platform {

using Duration = std::chrono::nanoseconds;
using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;

inline constexpr Duration seconds(double s) {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
}

// Time as the library sees it: a monotonic clock for timers and delays, and the wall clock
// (seconds since 1970) for stamps that are stored or sent.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
  virtual double secondsSince1970() const = 0;
};

class SystemClock final : public Clock {
 public:
  TimePoint now() const override;
  double secondsSince1970() const override;
};

// A clock that moves only when told to; tests drive timers and stamps with it.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(double secondsSince1970 = 1'700'000'000.0);
  TimePoint now() const override;
  double secondsSince1970() const override;
  void advance(Duration by);
  void setSecondsSince1970(double value);

 private:
  mutable std::mutex mutex_;
  TimePoint now_{};
  double wall_;
};

// The clock every part of the library reads. Tests install a ManualClock before they start.
std::shared_ptr<Clock> clock();
void setClock(std::shared_ptr<Clock> clock);

}  // namespace zorvan::platform
