#include "platform/http/BatchPoster.h"

#include <utility>

#include "platform/log/LogSink.h"

namespace zorvan::platform {

BatchPoster::BatchPoster(Options options, MakeRequest makeRequest, OnResult onResult, SameRequest sameRequest,
                         std::shared_ptr<HttpClient> http)
    : options_(std::move(options)),
      makeRequest_(std::move(makeRequest)),
      onResult_(std::move(onResult)),
      sameRequest_(std::move(sameRequest)),
      http_(std::move(http)) {}

void BatchPoster::post(Value item) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(item));
    while (queue_.size() > options_.maxQueued) {
      queue_.pop_front();
      ++dropped_;
    }
  }
  pump();
}

BatchPoster::Items BatchPoster::takeBatchLocked() {
  Items batch;
  while (!queue_.empty() && batch.size() < options_.maxBatch) {
    if (!batch.empty() && sameRequest_ && !sameRequest_(batch.front(), queue_.front())) break;
    batch.push_back(std::move(queue_.front()));
    queue_.pop_front();
  }
  return batch;
}

void BatchPoster::pump() {
  std::unique_lock lock(mutex_);
  // One thread sends at a time; a completion that comes meanwhile leaves the next batch to it.
  if (pumping_) return;
  pumping_ = true;
  while (!inFlight_ && !queue_.empty()) {
    Items batch = takeBatchLocked();
    inFlight_ = true;
    // Drops are told once per request, not per item.
    const std::size_t dropped = std::exchange(dropped_, 0);
    lock.unlock();
    if (dropped > 0) {
      logSink()->write(LogLevel::error, "Zorvan error: " + options_.name + ": " + std::to_string(dropped) +
                                            " waiting events dropped, too many were waiting");
    }
    HttpRequest request = makeRequest_(batch);
    auto client = http_ ? http_ : httpClient();
    client->send(std::move(request), [weakSelf = weak_from_this(), batch](HttpResult result) {
      if (auto self = weakSelf.lock()) self->finished(batch, result);
    });
    lock.lock();
  }
  pumping_ = false;
  if (!inFlight_ && queue_.empty()) idle_.notify_all();
}

void BatchPoster::finished(const Items& items, const HttpResult& result) {
  onResult_(items, result);
  {
    std::lock_guard lock(mutex_);
    inFlight_ = false;
  }
  pump();
}

bool BatchPoster::waitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, timeout, [this] { return !inFlight_ && queue_.empty() && !pumping_; });
}

}  // namespace zorvan::platform
