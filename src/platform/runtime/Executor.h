#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/LibraryThread.h"
#include "platform/runtime/ProcessExit.h"

namespace zorvan::platform {

// A small pool of named threads for background work (the global queue, the store's and each
// outside client's callback thread). Its threads never preempt the thread that queues work (see
// BackgroundThread.h). Threads are joined by shutdown(), never by a static destructor, and at the
// process's exit in the executor's stage (ProcessExit.h) when still running then.
class Executor {
 public:
  using Task = std::function<void()>;

  explicit Executor(std::string name, std::size_t threads = 1, ExitStage stage = ExitStage::work);
  ~Executor();
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  // Queues a task; after shutdown() the task is dropped.
  void post(Task task);
  // Runs what is queued, then joins the threads.
  void shutdown();
  // The same, waiting no later than the deadline; threads still busy then are let go.
  void shutdownUntil(ExitDeadline deadline);
  // Waits until every queued task has finished (tests and benchmarks).
  void waitIdle();
  const std::string& name() const { return name_; }

 private:
  // Shared with the threads, so that an owner released inside one of its own tasks (which
  // destroys the executor on that very thread) leaves the thread its queue until it returns.
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Task> tasks;
    std::size_t busy = 0;
    bool stopping = false;
  };
  static void work(const std::shared_ptr<State>& state);

  const std::string name_;
  const std::size_t threadCount_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::vector<LibraryThread> threads_;  // guarded by state_->mutex
  ExitRegistration atExit_;
};

// The global background queue, created on first use.
Executor& globalExecutor();
// Joins the global queue's threads; later posts are dropped. Called by the game's shutdown and by tests.
void shutdownGlobalExecutor();

}  // namespace zorvan::platform
