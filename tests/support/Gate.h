#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zorvan::testing {

// Holds whoever passes it (a consumer, a sink on the fan-out's thread) until the test opens it.
class Gate {
 public:
  void pass() {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
  }
  // True once something is held at the gate (or went through it).
  bool waitEntered(std::chrono::seconds bound = std::chrono::seconds(60)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return entered_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool open_ = false;
};

// Opens the gate when the test ends, whichever way it ends, so that nothing stays held.
struct OpenAtEnd {
  Gate& gate;
  ~OpenAtEnd() { gate.open(); }
};

}  // namespace zorvan::testing
