#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <zorvan/Value.h>

#include "core/handoff/HandOff.h"

namespace zorvan {

// What the game asks of the store (product lists and restores), in the order asked, handed from
// the game's thread to the store's. Identifiers up to 15 characters need no allocation of their
// own, so a burst of requests costs the game's thread no growth of its heap, and the store's
// thread is woken once per burst.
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
  // none is left. A request that fails does not stop the others; the first failure is rethrown
  // once the queue is empty.
  void drain(const Products& products, const Restore& restore);

 private:
  struct Request {
    bool restore = false;
    std::size_t identifiers = 0;  // the number of identifiers this request takes from `ids`
  };
  struct Buffers {
    std::vector<Request> requests;
    std::vector<std::string> ids;
    bool empty() const { return requests.empty(); }
    void clear() {
      requests.clear();
      ids.clear();
    }
  };

  bool add(const Value* list);

  HandOff<Buffers> handOff_;
};

}  // namespace zorvan
