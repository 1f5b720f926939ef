#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/runtime/Executor.h"

namespace zorvan {

struct HandOffLimits {
  std::size_t capacity;               // items waiting, at most
  std::chrono::milliseconds poll;     // how often a lingering consumer looks for items
  std::chrono::milliseconds linger;   // how long it looks before its thread sleeps
};

// Hands items from any thread to one consumer thread of its own, in order, without making the
// producer wait for the consumer. A push holds a lock for one append; it wakes the consumer's
// thread only when that thread has parked. After its last item the consumer keeps looking for
// work every `poll` for `linger` before it parks, so a producer that keeps producing (an event a
// frame) never pays for the wake of a sleeping thread. At most `capacity` items wait: a push
// beyond that is refused and counted. The count goes to the consumer once per burst: when, after
// the refusals, it has consumed everything and finds the queue empty.
template <class Item>
class HandOffQueue {
 public:
  // Runs on the consumer's thread with the items taken in one go, in push order, and the number
  // of pushes refused: 0 but at the end of a burst (then with no items) and in a stop() from the
  // consumer itself (with what it finds left).
  using Consume = std::function<void(std::vector<Item>& items, std::uint64_t refused)>;

  using Limits = HandOffLimits;

  HandOffQueue(std::string threadName, Limits limits)
      : limits_(limits), executor_(std::move(threadName), 1) {}
  ~HandOffQueue() { stop(); }
  HandOffQueue(const HandOffQueue&) = delete;
  HandOffQueue& operator=(const HandOffQueue&) = delete;

  // Sets what consumes the items; pushes before are refused. Only the first call counts.
  void start(Consume consume) {
    std::lock_guard lock(state_->mutex);
    if (!state_->consume) state_->consume = std::move(consume);
  }

  // Any thread. False when the item was refused: not started, stopped, or full.
  bool push(Item&& item) {
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->consume || state_->stopping) return false;
      if (state_->items.size() >= limits_.capacity) {
        ++state_->refused;
        return false;
      }
      state_->items.push_back(std::move(item));
      if (state_->draining) return true;
      state_->draining = true;
    }
    executor_.post([state = state_, limits = limits_] { drain(state, limits); });
    return true;
  }

  // Waits until every item pushed so far was consumed; false when the time ran out first.
  bool waitUntilIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(state_->mutex);
    state_->work.notify_one();  // a lingering consumer looks at once
    return state_->idle.wait_for(lock, timeout, [&] { return state_->items.empty() && !state_->busy; });
  }

  // Consumes what was pushed, then ends the consumer's thread; later pushes are refused. From the
  // consumer itself (its owner released inside `consume`) what is left is consumed here.
  void stop() {
    std::vector<Item> left;
    std::uint64_t refused = 0;
    {
      std::lock_guard lock(state_->mutex);
      state_->stopping = true;
      state_->work.notify_one();
      if (state_->consumer == std::this_thread::get_id()) {
        left.swap(state_->items);
        refused = state_->takeRefused();
      }
    }
    if (!left.empty() || refused > 0) {
      try {
        state_->consume(left, refused);
      } catch (...) {
        // As in the drain: the consumer reports its own failures.
      }
    }
    executor_.shutdown();
  }

 private:
  struct State {
    std::uint64_t takeRefused() {
      const std::uint64_t count = refused - refusedReported;
      refusedReported = refused;
      return count;
    }

    std::mutex mutex;  // guards everything below
    Consume consume;   // set once, before the first item; read without the lock after
    std::condition_variable work;  // the lingering consumer: stop, or someone waiting for idle
    std::condition_variable idle;  // waitUntilIdle
    std::vector<Item> items;
    std::uint64_t refused = 0;
    std::uint64_t refusedReported = 0;
    bool draining = false;  // a drain is queued or running; pushes need not wake anyone
    bool busy = false;      // items are being consumed
    bool stopping = false;
    std::thread::id consumer;
  };

  static void consumeQuietly(State& state, std::vector<Item>& items, std::uint64_t refused) {
    try {
      state.consume(items, refused);
    } catch (...) {
      // The consumer reports its own failures; the queue must stay usable.
    }
  }

  static void drain(const std::shared_ptr<State>& state, Limits limits) {
    using Clock = std::chrono::steady_clock;
    std::vector<Item> batch;
    std::unique_lock lock(state->mutex);
    state->consumer = std::this_thread::get_id();
    for (;;) {
      const auto parkAt = Clock::now() + limits.linger;
      while (state->items.empty() && !state->stopping) {
        const auto now = Clock::now();
        if (now >= parkAt) break;
        // Pushes do not notify: the consumer finds their items at its next look.
        state->work.wait_for(lock, std::min<Clock::duration>(limits.poll, parkAt - now));
      }
      if (state->items.empty()) {
        state->draining = false;
        state->consumer = {};
        state->idle.notify_all();
        return;
      }
      batch.swap(state->items);
      state->busy = true;
      lock.unlock();
      consumeQuietly(*state, batch, 0);
      // A burst's storage is given back; a frame's few items keep reusing it.
      if (batch.capacity() > 256) {
        std::vector<Item>().swap(batch);
      } else {
        batch.clear();
      }
      lock.lock();
      // Nothing came meanwhile: a burst that overran the queue is over, and its refusals are told
      // in one go, however many batches it took to catch up.
      if (state->items.empty() && state->refused != state->refusedReported) {
        const std::uint64_t refused = state->takeRefused();
        lock.unlock();
        consumeQuietly(*state, batch, refused);
        lock.lock();
      }
      state->busy = false;
      if (state->items.empty()) state->idle.notify_all();
    }
  }

  const Limits limits_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  platform::Executor executor_;
};

}  // namespace zorvan
