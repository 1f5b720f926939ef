#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "emulator/EventHub.h"
#include "emulator/IdentityToolkitService.h"
#include "emulator/Service.h"

namespace zorvan::emulator {

// The Firebase Realtime Database ("<base>/rtdb/<path>.json"): one JSON tree, read, set (PUT),
// merged (PATCH) and removed (DELETE) over REST, and streamed as server-sent events (an initial
// put, a put for each change, keep-alives). Every request needs a valid ID token in "auth"; the
// first stream request of a connection is sent on through one 307 redirect.
class RealtimeDatabaseService final : public Service {
 public:
  explicit RealtimeDatabaseService(std::shared_ptr<IdentityToolkitService> identity);

  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;
  void serving(bool on) override;

  // The value at a path ("users_tokens/42"); null when there is none.
  Json value(const std::string& path) const;
  // A write from elsewhere: streams see it.
  void setValue(const std::string& path, const Json& value);
  // Writes (PUT, PATCH, DELETE) accepted so far.
  int writeCount() const;
  int openStreams() const;
  // Ends every open stream with auth_revoked (their tokens ran out).
  void revokeStreams();
  void setKeepAliveInterval(std::chrono::milliseconds interval);

 private:
  Response handle(const Request& request);
  Response stream(const Request& request, const std::vector<std::string>& path);
  void write(const std::vector<std::string>& path, const Json& value);  // under mutex_
  void notify();

  const std::shared_ptr<IdentityToolkitService> identity_;
  mutable std::mutex mutex_;
  Json tree_ = Json::object();
  int writes_ = 0;
  std::chrono::milliseconds keepAlive_{30'000};
  EventHub hub_;
};

}  // namespace zorvan::emulator
