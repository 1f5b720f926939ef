#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/http/HttpClient.h"

typedef void CURLM;

namespace zorvan::platform {

// HTTP(S) on libcurl: one multi handle driven by one worker thread, so connections are kept alive
// and reused across requests. TLS peers are always verified against the system's CA store.
class CurlHttpClient final : public HttpClient {
 public:
  struct Options {
    // A larger answer fails rather than filling memory.
    std::size_t maxResponseBytes = 16u << 20;
  };

  CurlHttpClient();
  explicit CurlHttpClient(Options options);
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  RequestId send(HttpRequest request, Completion completion) override;
  void cancel(RequestId id) override;
  void shutdown() override;

 private:
  struct Transfer;

  void work();
  void start(std::unique_ptr<Transfer> transfer);
  void finish(Transfer& transfer, int curlCode);
  // Under mutex_: the multi handle outlives the worker only until shutdown() cleans it up.
  void wakeLocked();

  const Options options_;
  CURLM* multi_ = nullptr;
  std::atomic<RequestId> nextId_{1};

  std::mutex mutex_;
  std::deque<std::unique_ptr<Transfer>> pending_;
  std::vector<RequestId> cancels_;
  bool stopping_ = false;
  std::thread thread_;

  // Touched by the worker thread only.
  std::map<RequestId, std::unique_ptr<Transfer>> active_;
};

}  // namespace zorvan::platform
