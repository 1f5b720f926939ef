#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/eventstream/EventStream.h"
#include "platform/runtime/LibraryThread.h"
#include "platform/runtime/ProcessExit.h"

namespace zorvan::platform {

// A thread of its own that keeps an event stream open until stop(): its waits end early on
// stop(), and the connection it holds at that moment is cancelled.
class StreamWorker : public std::enable_shared_from_this<StreamWorker> {
 public:
  virtual ~StreamWorker() = default;

  // Runs work() on the worker's thread, which the process's exit stops too.
  void start(std::string name = "zorvan.stream");
  // Ends work() soon and joins its thread (from that thread itself, it is let go instead).
  void stop();
  // The same, waiting for the thread no later than the deadline.
  void stopUntil(ExitDeadline deadline);

 protected:
  virtual void work() = 0;

  bool stopped() const;
  // Waits for the delay unless stopped meanwhile; answers whether to go on.
  bool pause(std::chrono::milliseconds delay);
  // Runs the connection until it ends, cancelled by stop() meanwhile. None when already stopped.
  std::optional<EventStreamEnd> run(const std::shared_ptr<EventStreamConnection>& connection,
                                    const std::function<void(const ServerSentEvent&)>& onEvent);

  // Asks for an answer that comes on another thread and waits for it, unless stopped meanwhile
  // (stop() ends the wait at once).
  template <class T>
  std::optional<T> await(const std::function<void(std::function<void(std::optional<T>)>)>& ask) {
    // Shared with the answer, which may come after this worker stopped waiting; the answer keeps
    // the worker alive until it has told it.
    auto answer = std::make_shared<std::optional<std::optional<T>>>();
    ask([self = shared_from_this(), answer](std::optional<T> value) {
      {
        std::lock_guard lock(self->mutex_);
        *answer = std::move(value);
      }
      self->wake_.notify_all();
    });
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return stopped_ || answer->has_value(); });
    if (!answer->has_value()) return std::nullopt;
    return **answer;
  }

 private:
  LibraryThread thread_;
  ExitRegistration atExit_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopped_ = false;
  std::shared_ptr<EventStreamConnection> connection_;
};

}  // namespace zorvan::platform
