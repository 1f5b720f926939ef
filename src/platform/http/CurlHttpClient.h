#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <thread>

#include "platform/http/HttpClient.h"
#include "platform/runtime/LibraryThread.h"
#include "platform/runtime/ProcessExit.h"

namespace zorvan::platform {

// HTTP(S) on libcurl: one multi handle driven by one worker thread, so connections are kept alive
// and reused across requests. TLS peers are always verified against the system's CA store.
// Connections are capped per host and in all, and at most a few idle ones are kept; requests
// beyond the caps wait in the client for a connection. A request is handed to the worker without
// a lock, and wakes it only when it sleeps; transfer handles are reused.
class CurlHttpClient final : public HttpClient {
 public:
  struct Options {
    // A larger answer fails rather than filling memory.
    std::size_t maxResponseBytes = 16u << 20;
    // A larger form file fails before anything is sent; files are streamed, never read whole.
    std::size_t maxUploadBytes = 16u << 20;
    long maxConnectionsPerHost = 6;
    long maxConnections = 12;
    long maxIdleConnections = 12;  // below the caps, finished connections would be closed and reopened
    // Longest sleep of the worker between looks at its transfers; their sockets and libcurl's own
    // timers wake it sooner, so this only bounds what a missed wake could cost.
    std::chrono::milliseconds longestSleep{1000};
    // Transfers started at once; later requests wait in the client, unbuilt. Beyond the connection
    // caps a started transfer only waits inside libcurl, holding its handle's memory, and libcurl
    // walks every transfer it holds at each step.
    std::size_t maxStarted = 64;
    // An exchange's answer at least this large is read on a background thread of the library's
    // (the global queue), so that reading it holds up no other transfer.
    std::size_t largeAnswerBytes = 256u << 10;
  };

  CurlHttpClient();
  explicit CurlHttpClient(Options options);
  // Also safe from one of its own completions (on its worker thread): the worker then ends on its own.
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  RequestId send(HttpRequest request, Completion completion) override;
  // The completions of the transfers that end in one round of the worker go to the main queue
  // together, with at most one wake of the main loop.
  RequestId sendToMain(HttpRequest request, Completion completion) override;
  // The caller's thread only queues the exchange: the worker builds its request.
  RequestId exchange(std::unique_ptr<HttpExchange> exchange) override;
  void cancel(RequestId id) override;
  void shutdown() override;
  // The same, waiting for the worker no later than the deadline (the process's exit).
  void shutdownUntil(ExitDeadline deadline);

 private:
  struct Transfer;
  // What the worker works on; it outlives the client while the worker still runs.
  struct State;

  static void work(const std::shared_ptr<State>& state);
  static void start(State& state, std::unique_ptr<HttpExchange> exchange);
  static void finish(State& state, std::unique_ptr<Transfer> transfer, int curlCode);
  // Hands the answer to its exchange, on the worker or, when large, on a background thread.
  static void answer(State& state, std::unique_ptr<HttpExchange> exchange, bool mayReadElsewhere, HttpResult result);
  RequestId enqueue(std::unique_ptr<HttpExchange> exchange, bool mayReadElsewhere);

  std::shared_ptr<State> state_;
  ExitRegistration atExit_;
  std::atomic<RequestId> nextId_{1};
};

}  // namespace zorvan::platform
