#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/runtime/Clock.h"
#include "platform/runtime/Timer.h"

namespace zorvan::platform {

// The main queue: a serial queue drained by the thread that runs the loop. The game calls
// runOnce() once a frame (or run() on a thread of its own); tests drive it with a manual clock.
// Tasks posted while a turn runs wait for the next turn.
class RunLoop {
 public:
  using Task = std::function<void()>;

  RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // The process's main queue.
  static RunLoop& main();

  // Any thread. The loop is woken only when it sleeps, once however many tasks arrive meanwhile;
  // a loop driven frame by frame (runOnce()) is never woken.
  void post(Task task);
  // Queues the tasks in order under one lock, with at most one wake.
  void postAll(std::vector<Task> tasks);
  void postAfter(Duration delay, Task task);
  std::shared_ptr<Timer> scheduleTimer(Duration interval, bool repeats, Timer::Action action);

  // The main thread is the thread that runs the loop. Until a thread has run it (or said it is the
  // main one), no thread is: work the library keeps for the main thread is posted and waits for it.
  bool isMainThread() const;
  // The game's way to name its main thread before its first turn (for example at launch, before
  // calling the library); a later turn on another thread takes the role over.
  void attachCurrentThread();

  // Runs the tasks queued before the call and the timers that are due; returns how many ran.
  std::size_t runOnce();
  // Runs turns until stop() is called.
  void run();
  void stop();
  // Runs turns until done() answers true or the real-time timeout passes; answers done().
  bool runUntil(const std::function<bool()>& done, Duration timeout);
  // Runs turns for a real-time span (for work that arrives from other threads).
  void runFor(Duration span);

  // Queued tasks plus live timers.
  std::size_t pendingCount() const;
  // Wakes of a sleeping loop so far, and whether the loop sleeps now (tests and benchmarks).
  std::uint64_t wakeCount() const;
  bool isSleeping() const;
  // Whether a live timer is set to fire at the time (tests: a timer armed by another thread).
  bool hasTimerAt(TimePoint fireDate) const;
  // Drops every queued task and timer and attaches the calling thread (tests only).
  void reset();

 private:
  std::vector<std::shared_ptr<Timer>> takeDueTimers(TimePoint now);
  void waitForWork(Duration cap);
  // Under the lock: whether the caller must notify a sleeping loop (and counts the wake).
  bool takeWakeLocked();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  std::vector<std::shared_ptr<Timer>> timers_;
  std::atomic<std::thread::id> owner_{};
  bool stopRequested_ = false;
  std::uint64_t timersAdded_ = 0;
  int sleepers_ = 0;
  bool woken_ = false;  // a wake is on its way to the sleeping loop
  std::uint64_t wakes_ = 0;
};

// Shorthands for the process's main queue.
inline void dispatchMain(RunLoop::Task task) { RunLoop::main().post(std::move(task)); }
inline bool isMainThread() { return RunLoop::main().isMainThread(); }

}  // namespace zorvan::platform
