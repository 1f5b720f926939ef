#include "platform/eventstream/StreamWorker.h"

namespace zorvan::platform {

void StreamWorker::start() {
  thread_ = std::thread([self = shared_from_this()] { self->work(); });
}

void StreamWorker::stop() {
  std::shared_ptr<EventStreamConnection> connection;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    connection = connection_;
  }
  wake_.notify_all();
  if (connection) connection->cancel();
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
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
    if (stopped_) return std::nullopt;
    connection_ = connection;
  }
  auto end = connection->run(onEvent);
  std::lock_guard lock(mutex_);
  connection_.reset();
  return end;
}

}  // namespace zorvan::platform
