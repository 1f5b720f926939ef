#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/http/HttpExchange.h"
#include "platform/http/HttpRequest.h"

namespace zorvan::platform {

// The HTTP client the library's connection sends through. Completions run on the client's own
// thread, exactly once per request, unless the client is shut down first (then they are dropped).
class HttpClient {
 public:
  using RequestId = std::uint64_t;
  using Completion = std::function<void(HttpResult result)>;

  virtual ~HttpClient() = default;

  virtual RequestId send(HttpRequest request, Completion completion) = 0;
  // The same, with the completion run on the main queue. A client may hand the completions that
  // end together to the main queue as one batch; by default each is posted on its own.
  virtual RequestId sendToMain(HttpRequest request, Completion completion);
  // Takes an exchange up: its request is built and its answer read off the caller's thread, and its
  // delivery, when asked for, runs on the main queue (see HttpExchange). By default the request is
  // built at once, on the calling thread.
  virtual RequestId exchange(std::unique_ptr<HttpExchange> exchange);
  // Ends a request in flight; its completion runs with a cancelled failure. Unknown ids are ignored.
  virtual void cancel(RequestId id) = 0;
  // Stops the client's thread and drops every request in flight without calling it; later sends
  // fail at once. Safe to call more than once, from any thread but the client's own.
  virtual void shutdown() = 0;
};

// The process's client, created on first use (libcurl). Never destroyed by a static destructor:
// the process's exit sequence stops it (ProcessExit.h), or shutdownHttpClient() before that.
std::shared_ptr<HttpClient> httpClient();
// Replaces it (tests, benchmarks); none makes the next httpClient() create a fresh one.
void setHttpClient(std::shared_ptr<HttpClient> client);
void shutdownHttpClient();

}  // namespace zorvan::platform
