#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <zorvan/Value.h>

#include "platform/http/HttpClient.h"

namespace zorvan::platform {

// Sends queued items to one endpoint, one request at a time, each request carrying as many waiting
// items as the service takes at once: what arrives while a request is out goes with the next one.
// Nothing is retried; the result of each request goes to onResult on the HTTP client's thread.
// At most maxQueued items wait; beyond that the oldest is dropped with a log line. Any thread.
class BatchPoster : public std::enable_shared_from_this<BatchPoster> {
 public:
  using Items = std::vector<Value>;
  using MakeRequest = std::function<HttpRequest(const Items& items)>;
  using OnResult = std::function<void(const Items& items, const HttpResult& result)>;
  // Whether `next` may go in the same request as `first` (for example the same user).
  using SameRequest = std::function<bool(const Value& first, const Value& next)>;

  struct Options {
    std::string name;  // for log lines: "Firebase Analytics"
    std::size_t maxBatch = 1;
    std::size_t maxQueued = 1000;
  };

  BatchPoster(Options options, MakeRequest makeRequest, OnResult onResult, SameRequest sameRequest = nullptr,
              std::shared_ptr<HttpClient> http = nullptr);

  void post(Value item);
  // Waits until nothing waits or is out (tests, benchmarks, the game's exit).
  bool waitIdle(std::chrono::milliseconds timeout);

 private:
  void pump();
  Items takeBatchLocked();
  void finished(const Items& items, const HttpResult& result);

  const Options options_;
  const MakeRequest makeRequest_;
  const OnResult onResult_;
  const SameRequest sameRequest_;
  const std::shared_ptr<HttpClient> http_;

  std::mutex mutex_;  // guards the fields below
  std::condition_variable idle_;
  std::deque<Value> queue_;
  bool inFlight_ = false;
  bool pumping_ = false;
  std::size_t dropped_ = 0;
};

}  // namespace zorvan::platform
