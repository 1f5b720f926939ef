#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <zorvan/Value.h>

#include "platform/http/HttpClient.h"
#include "platform/runtime/Executor.h"

namespace zorvan::platform {

// Sends queued items to one endpoint, one request at a time, each request carrying as many waiting
// items as the service takes at once: what arrives while a request is out goes with the next one.
// The result of each request goes to onResult on the HTTP client's thread, which tells whether the
// service failed only for now; then the same items go again, before any later one, after a wait
// that grows with each failure (or the one the service named), at most kMaxTries times in all.
// At most maxQueued items wait; beyond that the oldest is dropped with a log line. Any thread.
class BatchPoster : public std::enable_shared_from_this<BatchPoster> {
 public:
  using Items = std::vector<Value>;
  // What became of a request: done (taken, or refused for good), or to be sent again.
  struct Outcome {
    bool retry = false;
    std::optional<std::chrono::milliseconds> retryAfter;  // the service's own wait, when it named one
    static Outcome done() { return {}; }
    static Outcome again(std::optional<std::chrono::milliseconds> after = std::nullopt) { return {true, after}; }
  };
  using MakeRequest = std::function<HttpRequest(const Items& items)>;
  using OnResult = std::function<Outcome(const Items& items, const HttpResult& result)>;
  // Whether `next` may go in the same request as `first` (for example the same user).
  using SameRequest = std::function<bool(const Value& first, const Value& next)>;

  static constexpr std::size_t kMaxTries = 8;
  static constexpr std::chrono::milliseconds kFirstWait{1000};
  static constexpr std::chrono::milliseconds kMaxWait{5 * 60 * 1000};

  struct Options {
    std::string name;  // for log lines: "Firebase Analytics"
    std::size_t maxBatch = 1;
    std::size_t maxQueued = 1000;
  };

  BatchPoster(Options options, MakeRequest makeRequest, OnResult onResult, SameRequest sameRequest = nullptr,
              std::shared_ptr<HttpClient> http = nullptr);
  ~BatchPoster();

  void post(Value item);
  // Waits until nothing waits or is out (tests, benchmarks, the game's exit).
  bool waitIdle(std::chrono::milliseconds timeout);

  // A failure that passes: no answer at all, 408, 429 or a 5xx (with the wait its Retry-After
  // names, in seconds or as a date). Every other answer is final.
  static Outcome passingFailure(const HttpResult& result);

 private:
  void pump();
  Items takeBatchLocked();
  void finished(Items items, const HttpResult& result);
  void retryLater(Items items, std::chrono::milliseconds wait);

  const Options options_;
  const MakeRequest makeRequest_;
  const OnResult onResult_;
  const SameRequest sameRequest_;
  const std::shared_ptr<HttpClient> http_;
  Executor waits_;  // sits out the wait before a request goes again

  // Shared with a wait under way, which the destructor cuts short.
  struct Stop {
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
  };
  const std::shared_ptr<Stop> stop_ = std::make_shared<Stop>();

  std::mutex mutex_;  // guards the fields below
  std::condition_variable idle_;
  std::deque<Value> queue_;
  bool inFlight_ = false;  // a request is out, or waits to go again
  bool pumping_ = false;
  std::size_t tries_ = 0;  // of the request at the head
  std::size_t dropped_ = 0;
};

}  // namespace zorvan::platform
