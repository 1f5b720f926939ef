/*
 * Queues items and sends them in batches over HTTP, one batch in flight at a time. post() adds to
 * the queue and pump() turns its front into a request; the result goes to finished(), which either
 * moves on or has retryLater() put the items back and pump again after a wait. mutex_ guards the
 * queue and the flags and is let go around callbacks, sending and logging. The poster must be
 * owned by a shared_ptr, since completions and waits reach it through weak_from_this().
 */
#include "platform/http/BatchPoster.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <utility>

#include "platform/log/LogSink.h"
#include "platform/runtime/Clock.h"

namespace zorvan::platform {
namespace {

// A Retry-After beyond this is a misreading, not a wait to sit out.
constexpr std::chrono::milliseconds kMaxRetryAfter{60 * 60 * 1000};

bool sameName(const std::string& a, const char* b) {
  const std::string other(b);
  return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Retry-After as delay-seconds or as an HTTP date.
std::optional<std::chrono::milliseconds> retryAfter(const HttpHeaders& headers) {
  for (const auto& [name, value] : headers) {
    if (!sameName(name, "Retry-After")) continue;
    double seconds = 0;
    // At most ten digits, so the product with 1000 below stays far within long long; "7200" gives
    // two hours and is cut to the one-hour limit.
    if (!value.empty() && value.size() <= 10 &&
        std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); })) {
      seconds = std::stod(value);
    } else {
      std::tm parts{};
      const char* end = ::strptime(value.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parts);
      if (!end || *end != '\0') return std::nullopt;
      seconds = static_cast<double>(::timegm(&parts)) - clock()->secondsSince1970();
    }
    const auto wait = std::chrono::milliseconds(std::llround(std::max(seconds, 0.0) * 1000));
    return std::min(wait, kMaxRetryAfter);
  }
  return std::nullopt;
}

}  // namespace

BatchPoster::BatchPoster(Options options, MakeRequest makeRequest, OnResult onResult, SameRequest sameRequest,
                         std::shared_ptr<HttpClient> http)
    : options_(std::move(options)),
      makeRequest_(std::move(makeRequest)),
      onResult_(std::move(onResult)),
      sameRequest_(std::move(sameRequest)),
      http_(std::move(http)),
      waits_("zorvan.retry") {}

BatchPoster::~BatchPoster() {
  {
    // Set under the mutex so that a waiter cannot miss it between testing stopping and going to
    // sleep.
    std::lock_guard lock(stop_->mutex);
    stop_->stopping = true;
  }
  stop_->wake.notify_all();
  waits_.shutdown();
}

BatchPoster::Outcome BatchPoster::passingFailure(const HttpResult& result) {
  if (const auto* failure = std::get_if<HttpFailure>(&result)) {
    return failure->kind == HttpFailure::Kind::transport ? Outcome::again() : Outcome::done();
  }
  const auto& response = std::get<HttpResponse>(result);
  if (response.status == 408 || response.status == 429 || response.status >= 500) {
    return Outcome::again(retryAfter(response.headers));
  }
  return Outcome::done();
}

void BatchPoster::post(Value item) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(item));
    // The oldest items go first; pump() logs the count when it next takes a batch.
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
    // Stops at the first item that needs another request, so order is kept: with room for two in a
    // batch, A A B A goes out as AA, then B, then A.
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
  // The loop covers a send that completes before it returns: finished() clears inFlight_, its own
  // pump() returns at pumping_, and the next batch is taken here without recursion.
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

void BatchPoster::finished(Items items, const HttpResult& result) {
  const Outcome outcome = onResult_(items, result);
  std::size_t tries = 0;
  {
    std::lock_guard lock(mutex_);
    // Counts tries in a row across calls; the reset on a final outcome or on giving up lets the
    // next batch start from one again.
    tries = outcome.retry ? ++tries_ : 0;
    if (!outcome.retry || tries >= kMaxTries) tries_ = 0;
  }
  if (outcome.retry && tries < kMaxTries) {
    // 1 s, 2 s, 4 s... unless the service named its own wait.
    const auto grown = kFirstWait * (1LL << std::min<std::size_t>(tries - 1, 16));
    retryLater(std::move(items), outcome.retryAfter.value_or(std::min<std::chrono::milliseconds>(grown, kMaxWait)));
    return;
  }
  if (outcome.retry) {
    logSink()->write(LogLevel::error, "Zorvan error: " + options_.name + ": " + std::to_string(items.size()) +
                                          " events not taken after " + std::to_string(kMaxTries) + " tries, dropped");
  }
  {
    std::lock_guard lock(mutex_);
    inFlight_ = false;
  }
  pump();
}

void BatchPoster::retryLater(Items items, std::chrono::milliseconds wait) {
  {
    std::lock_guard lock(mutex_);
    // Ahead of what came meanwhile; nothing goes until they do (inFlight_ stays set).
    for (auto it = items.rbegin(); it != items.rend(); ++it) queue_.push_front(std::move(*it));
  }
  waits_.post([weakSelf = weak_from_this(), stop = stop_, wait] {
    {
      std::unique_lock lock(stop->mutex);
      if (stop->wake.wait_for(lock, wait, [&] { return stop->stopping; })) return;
    }
    // Taken only after the wait, so a pending retry does not keep the poster alive; until then the
    // task uses just the shared stop state.
    auto self = weakSelf.lock();
    if (!self) return;
    {
      std::lock_guard lock(self->mutex_);
      self->inFlight_ = false;
    }
    self->pump();
  });
}

bool BatchPoster::waitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // A batch waiting for its retry counts as busy, since inFlight_ stays set meanwhile. The result
  // is false when the time runs out first.
  return idle_.wait_for(lock, timeout, [this] { return !inFlight_ && queue_.empty() && !pumping_; });
}

}  // namespace zorvan::platform
