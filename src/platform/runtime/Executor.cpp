#include "platform/runtime/Executor.h"

#include <pthread.h>

#include <exception>

#include "platform/log/LogSink.h"

namespace zorvan::platform {

Executor::Executor(std::string name, std::size_t threads) : name_(std::move(name)), threadCount_(threads == 0 ? 1 : threads) {}

Executor::~Executor() { shutdown(); }

void Executor::post(Task task) {
  if (!task) return;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    tasks_.push_back(std::move(task));
    // Threads start with the first task, so an unused executor costs nothing.
    if (threads_.size() < threadCount_ && threads_.size() < tasks_.size() + busy_) {
      threads_.emplace_back([this] { work(); });
    }
  }
  wake_.notify_one();
}

void Executor::work() {
  pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
    if (tasks_.empty()) return;  // stopping and drained
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    ++busy_;
    lock.unlock();
    try {
      task();
    } catch (const std::exception& e) {
      logSink()->write(LogLevel::error, "Zorvan error: background task failed: " + std::string(e.what()));
    } catch (...) {
      logSink()->write(LogLevel::error, "Zorvan error: background task failed");
    }
    task = nullptr;
    lock.lock();
    --busy_;
    if (busy_ == 0 && tasks_.empty()) idle_.notify_all();
  }
}

void Executor::shutdown() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    threads.swap(threads_);
  }
  wake_.notify_all();
  for (auto& t : threads) {
    if (t.get_id() == std::this_thread::get_id()) {
      t.detach();  // shutting down from one of our own tasks
    } else {
      t.join();
    }
  }
}

void Executor::waitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return busy_ == 0 && tasks_.empty(); });
}

Executor& globalExecutor() {
  // Never destroyed: its threads are joined by shutdownGlobalExecutor(), not at static destruction.
  static auto* executor = new Executor("zorvan.global", 2);
  return *executor;
}

void shutdownGlobalExecutor() { globalExecutor().shutdown(); }

}  // namespace zorvan::platform
