/*
 * Records requests and parks their completions by id until answer(), cancel() or shutdown()
 * removes them, all under one mutex.
 */
#include "platform/http/RecordingHttpClient.h"

namespace zorvan::platform {

HttpClient::RequestId RecordingHttpClient::send(HttpRequest request, Completion completion) {
  RequestId id = 0;
  {
    std::lock_guard lock(mutex_);
    id = nextId_++;
    requests_.push_back(std::move(request));
    if (!shutDown_) {
      waiting_[id] = std::move(completion);
      return id;
    }
  }
  // Called unlocked, since a completion may call back into this client and the mutex is not
  // recursive. The refused request stays recorded.
  if (completion) completion(HttpFailure{HttpFailure::Kind::transport, "the HTTP client is shut down", 0});
  return id;
}

void RecordingHttpClient::cancel(RequestId id) {
  answer(id, HttpFailure{HttpFailure::Kind::cancelled, "cancelled", 0});
}

void RecordingHttpClient::shutdown() {
  // Declared before the lock, so the dropped completions and their captures are destroyed after
  // the mutex is released.
  std::map<RequestId, Completion> dropped;
  std::lock_guard lock(mutex_);
  shutDown_ = true;
  dropped.swap(waiting_);
}

std::vector<HttpRequest> RecordingHttpClient::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<HttpClient::RequestId> RecordingHttpClient::pendingIds() const {
  std::lock_guard lock(mutex_);
  std::vector<RequestId> ids;
  for (const auto& entry : waiting_) ids.push_back(entry.first);
  return ids;
}

bool RecordingHttpClient::answer(RequestId id, HttpResult result) {
  Completion completion;
  {
    std::lock_guard lock(mutex_);
    auto it = waiting_.find(id);
    if (it == waiting_.end()) return false;
    // Taking the entry out under the lock lets only one of two racing answers complete it.
    completion = std::move(it->second);
    waiting_.erase(it);
  }
  if (completion) completion(std::move(result));
  return true;
}

}  // namespace zorvan::platform
