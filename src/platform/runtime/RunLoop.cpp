#include "platform/runtime/RunLoop.h"

#include <algorithm>
#include <exception>

#include "platform/log/LogSink.h"

namespace zorvan::platform {

namespace {
// Repeating timers fire no faster than this, whatever interval they were given.
constexpr Duration kMinimumInterval = std::chrono::microseconds(100);
// Longest sleep between turns while the clock is not the system's (timers cannot come due by waiting).
constexpr Duration kIdleCap = std::chrono::milliseconds(5);

void runGuarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    logSink()->write(LogLevel::error, std::string("Zorvan error: main queue task failed: ") + e.what());
  } catch (...) {
    logSink()->write(LogLevel::error, "Zorvan error: main queue task failed");
  }
}
}  // namespace

RunLoop::RunLoop() = default;

RunLoop& RunLoop::main() {
  // Never destroyed: work may still be posted while the process exits.
  static auto* loop = new RunLoop;
  return *loop;
}

bool RunLoop::takeWakeLocked() {
  if (sleepers_ == 0 || woken_) return false;
  woken_ = true;
  ++wakes_;
  return true;
}

void RunLoop::post(Task task) {
  if (!task) return;
  bool wake;
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    wake = takeWakeLocked();
  }
  if (wake) wake_.notify_all();
}

void RunLoop::postAll(std::vector<Task> tasks) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    for (auto& task : tasks) {
      if (task) tasks_.push_back(std::move(task));
    }
    if (!tasks_.empty()) wake = takeWakeLocked();
  }
  if (wake) wake_.notify_all();
}

void RunLoop::postAfter(Duration delay, Task task) {
  if (!task) return;
  scheduleTimer(delay, false, [task = std::move(task)](Timer&) { task(); });
}

std::shared_ptr<Timer> RunLoop::scheduleTimer(Duration interval, bool repeats, Timer::Action action) {
  if (repeats) interval = std::max(interval, kMinimumInterval);
  interval = std::max(interval, Duration::zero());
  auto timer = std::make_shared<Timer>(interval, repeats, std::move(action), clock()->now() + interval);
  {
    std::lock_guard lock(mutex_);
    timers_.push_back(timer);
    ++timersAdded_;  // a sleeping loop recomputes its wait for the new timer
  }
  wake_.notify_all();
  return timer;
}

bool RunLoop::isMainThread() const { return owner_.load(std::memory_order_acquire) == std::this_thread::get_id(); }

void RunLoop::attachCurrentThread() { owner_.store(std::this_thread::get_id(), std::memory_order_release); }

std::vector<std::shared_ptr<Timer>> RunLoop::takeDueTimers(TimePoint now) {
  std::vector<std::shared_ptr<Timer>> due;
  std::erase_if(timers_, [](const auto& t) { return !t->isValid(); });
  for (auto& t : timers_) {
    if (t->fireDate_ <= now) due.push_back(t);
  }
  std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a->fireDate_ < b->fireDate_; });
  for (auto& t : due) {
    if (t->repeats_) {
      do {
        t->fireDate_ += t->interval_;
      } while (t->fireDate_ <= now);
    }
  }
  std::erase_if(timers_, [&](const auto& t) {
    return !t->repeats_ && std::find(due.begin(), due.end(), t) != due.end();
  });
  return due;
}

std::size_t RunLoop::runOnce() {
  std::deque<Task> batch;
  std::vector<std::shared_ptr<Timer>> due;
  {
    std::lock_guard lock(mutex_);
    owner_.store(std::this_thread::get_id(), std::memory_order_release);
    batch.swap(tasks_);
    due = takeDueTimers(clock()->now());
  }
  std::size_t ran = 0;
  for (auto& task : batch) {
    runGuarded(task);
    ++ran;
  }
  for (auto& timer : due) {
    if (!timer->isValid()) continue;
    if (!timer->repeats_) timer->invalidate();
    runGuarded([&] { timer->action_(*timer); });
    ++ran;
  }
  return ran;
}

void RunLoop::waitForWork(Duration cap) {
  std::unique_lock lock(mutex_);
  if (!tasks_.empty() || stopRequested_) return;
  const std::uint64_t timersSeen = timersAdded_;
  Duration wait = cap;
  const bool systemTime = dynamic_cast<SystemClock*>(clock().get()) != nullptr;
  if (systemTime) {
    const auto now = clock()->now();
    for (const auto& t : timers_) {
      if (t->isValid()) wait = std::min(wait, std::max(Duration::zero(), t->fireDate_ - now));
    }
  } else {
    wait = std::min(wait, kIdleCap);
  }
  ++sleepers_;
  woken_ = false;
  wake_.wait_for(lock, wait, [&] { return !tasks_.empty() || stopRequested_ || timersAdded_ != timersSeen; });
  --sleepers_;
}

void RunLoop::run() {
  {
    std::lock_guard lock(mutex_);
    stopRequested_ = false;
  }
  for (;;) {
    runOnce();
    {
      std::lock_guard lock(mutex_);
      if (stopRequested_) {
        stopRequested_ = false;
        return;
      }
    }
    waitForWork(std::chrono::milliseconds(100));
  }
}

void RunLoop::stop() {
  {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
  }
  wake_.notify_all();
}

bool RunLoop::runUntil(const std::function<bool()>& done, Duration timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    runOnce();
    if (done()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    waitForWork(std::min<Duration>(deadline - now, std::chrono::milliseconds(20)));
  }
}

void RunLoop::runFor(Duration span) {
  runUntil([] { return false; }, span);
}

std::size_t RunLoop::pendingCount() const {
  std::lock_guard lock(mutex_);
  return tasks_.size() +
         static_cast<std::size_t>(std::count_if(timers_.begin(), timers_.end(), [](const auto& t) { return t->isValid(); }));
}

std::uint64_t RunLoop::wakeCount() const {
  std::lock_guard lock(mutex_);
  return wakes_;
}

bool RunLoop::isSleeping() const {
  std::lock_guard lock(mutex_);
  return sleepers_ > 0;
}

bool RunLoop::hasTimerAt(TimePoint fireDate) const {
  std::lock_guard lock(mutex_);
  return std::any_of(timers_.begin(), timers_.end(), [&](const auto& t) { return t->isValid() && t->fireDate_ == fireDate; });
}

void RunLoop::reset() {
  std::deque<Task> tasks;
  std::vector<std::shared_ptr<Timer>> timers;
  {
    std::lock_guard lock(mutex_);
    tasks.swap(tasks_);
    timers.swap(timers_);
    owner_.store(std::this_thread::get_id(), std::memory_order_release);
    stopRequested_ = false;
  }
  for (auto& t : timers) t->invalidate();
  // Destroyed outside the lock: a task's captures may post again.
}

}  // namespace zorvan::platform
