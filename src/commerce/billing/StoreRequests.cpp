/*
 * Queues store requests as small entries beside one flat list of identifiers, and replays them in
 * order. Each product request notes how many identifiers it added, and drain uses those counts to
 * cut the list back into one set per request. A null list marks a restore, which lets add serve
 * both public methods.
 */
#include "commerce/billing/StoreRequests.h"

#include <exception>

namespace zorvan {

bool StoreRequests::addProducts(const Value& list) { return add(&list); }

bool StoreRequests::addRestore() { return add(nullptr); }

bool StoreRequests::add(const Value* list) {
  return handOff_.add([list](Buffers& pending) {
    Request request;
    request.restore = list == nullptr;
    if (list && list->is_array()) {
      for (const auto& id : *list) {
        if (!id.is_string()) continue;
        pending.ids.push_back(id.get_ref<const std::string&>());
        ++request.identifiers;
      }
    } else if (list && list->is_string()) {
      pending.ids.push_back(list->get_ref<const std::string&>());
      request.identifiers = 1;
    }
    // Queued even when no identifier was usable; the products callback then gets an empty set.
    pending.requests.push_back(request);
  });
}

void StoreRequests::drain(const Products& products, const Restore& restore) {
  std::exception_ptr failure;
  handOff_.drain([&](Buffers& taken) {
    std::size_t next = 0;
    for (const auto& request : taken.requests) {
      try {
        if (request.restore) {
          restore();
        } else {
          // Copied, not moved: what the caller allocated is freed with the batch rather than kept
          // by the request.
          const auto first = taken.ids.begin() + static_cast<std::ptrdiff_t>(next);
          products(std::set<std::string>(first, first + static_cast<std::ptrdiff_t>(request.identifiers)));
        }
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
      // Advances after a failure too, so the next request still gets its own identifiers: for two
      // identifiers, a restore, then one, next goes 0, 2, 2, 3.
      if (!request.restore) next += request.identifiers;
    }
  });
  if (failure) std::rethrow_exception(failure);
}

}  // namespace zorvan
