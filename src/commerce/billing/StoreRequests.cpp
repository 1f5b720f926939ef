#include "commerce/billing/StoreRequests.h"

#include <exception>
#include <utility>

namespace zorvan {

bool StoreRequests::addProducts(const Value& list) { return add(&list); }

bool StoreRequests::addRestore() { return add(nullptr); }

bool StoreRequests::add(const Value* list) {
  std::lock_guard lock(mutex_);
  Request request;
  request.restore = list == nullptr;
  if (list && list->is_array()) {
    for (const auto& id : *list) {
      if (!id.is_string()) continue;
      pending_.ids.push_back(id.get_ref<const std::string&>());
      ++request.identifiers;
    }
  } else if (list && list->is_string()) {
    pending_.ids.push_back(list->get_ref<const std::string&>());
    request.identifiers = 1;
  }
  pending_.requests.push_back(request);
  return !std::exchange(draining_, true);
}

void StoreRequests::drain(const Products& products, const Restore& restore) {
  // A request that fails does not stop the others; the first failure is rethrown once the queue
  // is empty, for the executor to log.
  std::exception_ptr failure;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (pending_.requests.empty()) {
        draining_ = false;
        break;
      }
      std::swap(pending_, taken_);
    }
    std::size_t next = 0;
    for (const auto& request : taken_.requests) {
      try {
        if (request.restore) {
          restore();
        } else {
          // Copied, not moved: what the caller allocated is freed here rather than kept by the request.
          std::set<std::string> identifiers(taken_.ids.begin() + static_cast<std::ptrdiff_t>(next),
                                            taken_.ids.begin() + static_cast<std::ptrdiff_t>(next + request.identifiers));
          products(std::move(identifiers));
        }
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
      if (!request.restore) next += request.identifiers;
    }
    // Emptied, the buffers go back to the callers with their capacity at the next swap.
    taken_.requests.clear();
    taken_.ids.clear();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace zorvan
