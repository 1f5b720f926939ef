#include "platform/runtime/Executor.h"

#include <exception>

#include "platform/log/LogSink.h"

namespace zorvan::platform {

Executor::Executor(std::string name, std::size_t threads, ExitStage stage)
    : name_(std::move(name)),
      threadCount_(threads == 0 ? 1 : threads),
      atExit_(onProcessExit(stage, [this](ExitDeadline deadline) { shutdownUntil(deadline); })) {}

Executor::~Executor() {
  atExit_.release();
  shutdown();
}

void Executor::post(Task task) {
  if (!task) return;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return;
    state_->tasks.push_back(std::move(task));
    // Threads start with the first task, so an unused executor costs nothing.
    if (threads_.size() < threadCount_ && threads_.size() < state_->tasks.size() + state_->busy) {
      threads_.emplace_back(name_, [state = state_] { work(state); });
    }
  }
  state_->wake.notify_one();
}

void Executor::work(const std::shared_ptr<State>& state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    state->wake.wait(lock, [&] { return state->stopping || !state->tasks.empty(); });
    if (state->tasks.empty()) return;  // stopping and drained
    Task task = std::move(state->tasks.front());
    state->tasks.pop_front();
    ++state->busy;
    lock.unlock();
    try {
      task();
    } catch (const std::exception& e) {
      logSink()->write(LogLevel::error, "Zorvan error: background task failed: " + std::string(e.what()));
    } catch (...) {
      logSink()->write(LogLevel::error, "Zorvan error: background task failed");
    }
    task = nullptr;  // may release the executor's owner, and with it the executor
    lock.lock();
    --state->busy;
    if (state->busy == 0 && state->tasks.empty()) state->idle.notify_all();
  }
}

void Executor::shutdown() { shutdownUntil(ExitDeadline::max()); }

void Executor::shutdownUntil(ExitDeadline deadline) {
  std::vector<LibraryThread> threads;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    threads.swap(threads_);
  }
  state_->wake.notify_all();
  // Shutting down from one of our own tasks lets that thread go: it keeps the state.
  for (auto& t : threads) t.joinUntil(deadline);
}

void Executor::waitIdle() {
  std::unique_lock lock(state_->mutex);
  state_->idle.wait(lock, [&] { return state_->busy == 0 && state_->tasks.empty(); });
}

Executor& globalExecutor() {
  // Never destroyed: its threads are joined by shutdownGlobalExecutor(), not at static destruction.
  static auto* executor = new Executor("zorvan.global", 2);
  return *executor;
}

void shutdownGlobalExecutor() { globalExecutor().shutdown(); }

}  // namespace zorvan::platform
