#pragma once

#include <exception>
#include <mutex>
#include <utility>

namespace zorvan {

// Work handed from a caller's thread to a worker's, in the order given. The caller appends to a
// buffer whose capacity is kept from one burst to the next and is told to have the worker drain
// only for the first item of a burst. The worker swaps that buffer for its own emptied one, so
// what the caller allocated for an item is freed as soon as the worker has taken it, however busy
// the worker's later steps are. `Buffers` has `empty()` and `clear()` and is swappable.
template <class Buffers>
class HandOff {
 public:
  // Runs `append(buffers)` under the lock. True when the caller has to have drain() run: no drain
  // is under way or asked for.
  template <class Append>
  bool add(Append&& append) {
    std::lock_guard lock(mutex_);
    append(pending_);
    return !std::exchange(draining_, true);
  }

  // On the worker: hands each batch to `take`, and those added meanwhile, until none is left. A
  // batch whose `take` throws does not stop the drain; the first failure is rethrown at its end.
  template <class Take>
  void drain(Take&& take) {
    std::exception_ptr failure;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (pending_.empty()) {
          draining_ = false;
          break;
        }
        std::swap(pending_, taken_);
      }
      try {
        take(taken_);
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
      // Emptied, the buffer goes back to the callers with its capacity at the next swap.
      taken_.clear();
    }
    if (failure) std::rethrow_exception(failure);
  }

 private:
  std::mutex mutex_;
  Buffers pending_;        // guarded by mutex_
  bool draining_ = false;  // guarded by mutex_
  Buffers taken_;          // the drain's own
};

}  // namespace zorvan
