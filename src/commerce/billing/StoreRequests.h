#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <zorvan/Value.h>

namespace zorvan {

// What the game asks of the store (product lists and restores), in the order asked, handed from
// the game's thread to the store's. The caller only appends to buffers whose capacity is kept
// from one burst to the next (identifiers up to 15 characters need no allocation of their own),
// so a burst of requests waiting for a busy store costs the game's thread no growth of its heap,
// and the store's thread is woken once per burst.
class StoreRequests {
 public:
  using Products = std::function<void(std::set<std::string> identifiers)>;
  using Restore = std::function<void()>;

  // Queues a product request for the texts of `list` (an array, or one text; anything else in it
  // is left out). True when the store's thread has to be told to drain.
  bool addProducts(const Value& list);
  // Queues a restore of completed transactions; true as above.
  bool addRestore();

  // On the store's thread: runs the queued requests in order, and those queued meanwhile, until
  // none is left.
  void drain(const Products& products, const Restore& restore);

 private:
  struct Request {
    bool restore = false;
    std::size_t identifiers = 0;  // the number of identifiers this request takes from `ids`
  };
  struct Buffers {
    std::vector<Request> requests;
    std::vector<std::string> ids;
  };

  // Appends the request under the lock; true when no drain is under way or asked for.
  bool add(const Value* list);

  std::mutex mutex_;
  Buffers pending_;     // guarded by mutex_
  bool draining_ = false;  // guarded by mutex_
  Buffers taken_;       // the drain's own
};

}  // namespace zorvan
