#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/eventstream/EventStreamParser.h"
#include "platform/http/HttpRequest.h"

namespace zorvan::platform {

// How a stream ended: its HTTP status (0 without an answer), the body of a refusal, and a
// description of a transport failure (also set when an event was too large or the stream went
// silent).
struct EventStreamEnd {
  long status = 0;
  std::string body;
  std::optional<std::string> failure;
  bool cancelled = false;
  bool tooLarge = false;  // an event outgrew maxEventBytes
  bool silent = false;    // nothing arrived for readTimeout
};

// A streamed GET (text/event-stream) on libcurl, run on the caller's thread until the server
// closes it, it fails or cancel() is called (from any thread, the event handler's included): a
// cancel is heard between two events of one piece of the answer, and a wait for bytes ends at
// once. Redirects are followed (a few, http and https only); TLS peers are always verified; one
// event may hold at most maxEventBytes; with a read timeout, a stream that sends nothing for that
// long ends as silent.
class EventStreamConnection {
 public:
  struct Options {
    std::string url;
    HttpHeaders headers;
    std::chrono::milliseconds connectTimeout{10'000};
    std::size_t maxEventBytes = 1u << 20;
    std::chrono::milliseconds readTimeout{0};  // 0: none
  };

  explicit EventStreamConnection(Options options);
  ~EventStreamConnection();
  EventStreamConnection(const EventStreamConnection&) = delete;
  EventStreamConnection& operator=(const EventStreamConnection&) = delete;

  // Calls onEvent for each complete event, in order, on this thread.
  EventStreamEnd run(const std::function<void(const ServerSentEvent&)>& onEvent);
  // Ends run() soon; any thread, also before run() started.
  void cancel();

 private:
  struct Transfer;
  const Options options_;
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  void* multi_ = nullptr;  // the multi handle while run() runs, for cancel() to wake it
};

}  // namespace zorvan::platform
