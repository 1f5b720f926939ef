#include "platform/runtime/LibraryThread.h"

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/crash/AlternateSignalStack.h"
#include "platform/runtime/BackgroundThread.h"

namespace zorvan::platform {

struct LibraryThread::Ended {
  std::mutex mutex;
  std::condition_variable signal;
  bool done = false;

  void mark() {
    {
      std::lock_guard lock(mutex);
      done = true;
    }
    signal.notify_all();
  }
  bool waitUntil(ExitDeadline deadline) {
    std::unique_lock lock(mutex);
    return signal.wait_until(lock, deadline, [&] { return done; });
  }
  bool isDone() {
    std::lock_guard lock(mutex);
    return done;
  }
};

namespace {

// Threads nobody waits for: joined as they are found finished, and at the process's exit.
struct Released {
  std::mutex mutex;
  std::vector<LibraryThread> threads;
  ExitRegistration atExit;
};

Released& released() {
  static auto* r = new Released;  // never destroyed: the exit sequence uses it
  return *r;
}

void joinReleased(ExitDeadline deadline) {
  std::vector<LibraryThread> threads;
  {
    std::lock_guard lock(released().mutex);
    threads.swap(released().threads);
  }
  for (auto& t : threads) t.joinUntil(deadline);
}

}  // namespace

LibraryThread::LibraryThread(std::string name, std::function<void()> body, Scheduling scheduling)
    : ended_(std::make_shared<Ended>()) {
  thread_ = std::thread([ended = ended_, name = std::move(name), body = std::move(body), scheduling]() mutable {
    if (scheduling == Scheduling::background) {
      becomeBackgroundThread(name);
    } else {
      pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    }
    useAlternateSignalStack();  // so that the crash handler reports this thread's stack overflow
    body();
    body = nullptr;  // what it holds goes before the thread counts as ended
    ended->mark();
  });
}

LibraryThread& LibraryThread::operator=(LibraryThread&& other) noexcept {
  if (this != &other) {
    if (joinable()) join();
    thread_ = std::move(other.thread_);
    ended_ = std::move(other.ended_);
  }
  return *this;
}

LibraryThread::~LibraryThread() {
  if (joinable()) join();
}

bool LibraryThread::joinUntil(ExitDeadline deadline) {
  if (!thread_.joinable()) return true;
  if (deadline == ExitDeadline::max() && !isCurrent()) {
    thread_.join();
    return true;
  }
  if (isCurrent() || !ended_->waitUntil(deadline)) {
    // Its body holds what it uses, so it may go on alone; the kernel ends it with the process.
    thread_.detach();
    return false;
  }
  thread_.join();
  return true;
}

void LibraryThread::join() {
  if (!thread_.joinable()) return;
  if (isCurrent()) {
    thread_.detach();
    return;
  }
  thread_.join();
}

void LibraryThread::release() {
  if (!thread_.joinable()) return;
  if (processExiting()) {
    // Released by the exit's own work, after the released threads were joined.
    thread_.detach();
    return;
  }
  std::vector<LibraryThread> finished;
  {
    auto& r = released();
    std::lock_guard lock(r.mutex);
    if (!r.atExit) r.atExit = onProcessExit(ExitStage::sources, joinReleased);
    std::vector<LibraryThread> running;
    for (auto& t : r.threads) (t.ended_->isDone() ? finished : running).push_back(std::move(t));
    r.threads.swap(running);
    r.threads.push_back(std::move(*this));
  }
  for (auto& t : finished) t.join();
}

}  // namespace zorvan::platform
