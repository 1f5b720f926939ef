#pragma once

#include <cstdint>
#include <variant>

#include "platform/http/HttpRequest.h"

namespace zorvan::platform {

// One request and what becomes of its answer, handed to the client unbuilt: the caller only makes
// this object, and the client's thread builds the request and reads the answer, so the caller's
// thread pays for neither.
class HttpExchange {
 public:
  virtual ~HttpExchange() = default;

  // On the client's thread, once, when the client takes the exchange up: the request to send, or
  // the failure that stands for its answer when none can be made.
  virtual std::variant<HttpRequest, HttpFailure> request() = 0;
  // On the client's thread, once, with the answer, a failure or a cancel. True when deliver() is
  // then to run on the main queue.
  virtual bool answered(HttpResult result) = 0;
  // On the main queue, once, when answered() asked for it.
  virtual void deliver() {}

  // A client's own, while it hands the exchange to its thread: kept in the exchange so that
  // handing one over allocates nothing besides it.
  struct HandOver {
    HttpExchange* next = nullptr;
    std::uint64_t id = 0;
    bool mayReadElsewhere = false;
  };
  HandOver handOver;
};

}  // namespace zorvan::platform
