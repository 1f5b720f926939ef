/*
 * Ties a thread, the connection it is running and the stop flag together under one mutex. Stopping
 * sets the flag, wakes a pause, cancels the connection and then joins.
 */
#include "platform/eventstream/StreamWorker.h"

namespace zorvan::platform {

void StreamWorker::start(std::string name) {
  std::weak_ptr<StreamWorker> weak = weak_from_this();
  // Held weakly, so the exit hook does not keep the worker alive; the thread below does hold it,
  // for as long as work() runs.
  atExit_ = onProcessExit(ExitStage::sources, [weak](ExitDeadline deadline) {
    if (auto self = weak.lock()) self->stopUntil(deadline);
  });
  LibraryThread thread(std::move(name), [self = shared_from_this()] { self->work(); });
  std::lock_guard lock(mutex_);
  thread_ = std::move(thread);
}

void StreamWorker::stop() { stopUntil(ExitDeadline::max()); }

void StreamWorker::stopUntil(ExitDeadline deadline) {
  std::shared_ptr<EventStreamConnection> connection;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    connection = connection_;
  }
  wake_.notify_all();
  if (connection) connection->cancel();
  LibraryThread thread;
  {
    std::lock_guard lock(mutex_);
    // Taken out under the lock but joined without it, because the thread needs the mutex itself to
    // finish its work.
    thread = std::move(thread_);
  }
  thread.joinUntil(deadline);
}

bool StreamWorker::stopped() const {
  std::lock_guard lock(mutex_);
  return stopped_;
}

bool StreamWorker::pause(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, delay, [&] { return stopped_; });
  return !stopped_;
}

std::optional<EventStreamEnd> StreamWorker::run(const std::shared_ptr<EventStreamConnection>& connection,
                                                const std::function<void(const ServerSentEvent&)>& onEvent) {
  {
    std::lock_guard lock(mutex_);
    // Checked and published under one lock, so stop() either finds this connection to cancel or
    // has already kept it from starting.
    if (stopped_) return std::nullopt;
    connection_ = connection;
  }
  auto end = connection->run(onEvent);
  std::lock_guard lock(mutex_);
  connection_.reset();
  return end;
}

}  // namespace zorvan::platform
