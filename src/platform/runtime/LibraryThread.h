#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/runtime/ProcessExit.h"

namespace zorvan::platform {

// A thread of the library's own: named, in the background class (BackgroundThread.h), and able to
// be joined with a bound. A thread nobody waits for is released rather than detached: the exit
// sequence joins it (ProcessExit.h), so none outlives the process's exit handlers.
class LibraryThread {
 public:
  enum class Scheduling {
    background,  // the batch class: never preempts the game's thread that wakes it
    ordinary,    // the scheduler's ordinary class
  };

  LibraryThread() = default;
  // Starts `body` on a new thread; throws std::system_error when no thread can be had.
  LibraryThread(std::string name, std::function<void()> body, Scheduling scheduling = Scheduling::background);
  LibraryThread(LibraryThread&&) noexcept = default;
  LibraryThread& operator=(LibraryThread&& other) noexcept;
  // Joins a thread still held (unbounded), or lets it go when it is the calling thread.
  ~LibraryThread();

  bool joinable() const { return thread_.joinable(); }
  // Whether the calling thread is this one.
  bool isCurrent() const { return thread_.joinable() && thread_.get_id() == std::this_thread::get_id(); }
  // Waits for the body to return, at most until the deadline, and joins the thread. From the
  // thread itself, or past the deadline, the thread is handed to the exit sequence instead (it
  // keeps what it uses alive itself). Answers whether it was joined.
  bool joinUntil(ExitDeadline deadline);
  void join();
  // Hands the thread over to the exit sequence, which joins it when the process exits; threads
  // already finished are joined on the way, so released threads do not pile up.
  void release();

 private:
  struct Ended;
  std::thread thread_;
  std::shared_ptr<Ended> ended_;
};

}  // namespace zorvan::platform
