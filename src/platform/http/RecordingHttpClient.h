#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "platform/http/HttpClient.h"

namespace zorvan::platform {

// A client for tests: keeps every request it is sent and answers only when told to, on the
// thread that calls answer().
class RecordingHttpClient final : public HttpClient {
 public:
  RequestId send(HttpRequest request, Completion completion) override;
  void cancel(RequestId id) override;
  void shutdown() override;

  std::vector<HttpRequest> requests() const;
  // Ids of the requests still waiting for an answer, oldest first.
  std::vector<RequestId> pendingIds() const;
  // Completes a waiting request; answers false when the id is not waiting.
  bool answer(RequestId id, HttpResult result);

 private:
  mutable std::mutex mutex_;
  RequestId nextId_ = 1;
  std::vector<HttpRequest> requests_;
  std::map<RequestId, Completion> waiting_;
  bool shutDown_ = false;
};

}  // namespace zorvan::platform
