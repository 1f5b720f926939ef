#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zorvan::platform {

// A small pool of named threads for background work (the global queue, the store's and each
// outside client's callback thread). Threads are joined by shutdown(), never by a static destructor.
class Executor {
 public:
  using Task = std::function<void()>;

  explicit Executor(std::string name, std::size_t threads = 1);
  ~Executor();
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  // Queues a task; after shutdown() the task is dropped.
  void post(Task task);
  // Runs what is queued, then joins the threads.
  void shutdown();
  // Waits until every queued task has finished (tests and benchmarks).
  void waitIdle();
  const std::string& name() const { return name_; }

 private:
  void work();

  const std::string name_;
  const std::size_t threadCount_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Task> tasks_;
  std::vector<std::thread> threads_;
  std::size_t busy_ = 0;
  bool stopping_ = false;
};

// The global background queue, created on first use.
Executor& globalExecutor();
// Joins the global queue's threads; later posts are dropped. Called by the game's shutdown and by tests.
void shutdownGlobalExecutor();

}  // namespace zorvan::platform
