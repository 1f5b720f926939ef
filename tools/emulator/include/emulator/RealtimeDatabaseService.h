#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "emulator/EventHub.h"
#include "emulator/IdentityToolkitService.h"
#include "emulator/Service.h"

namespace zorvan::emulator {

// The Firebase Realtime Database ("<base>/rtdb/<path>.json"): one JSON tree, read, set (PUT),
// merged (PATCH, "a/b" keys reaching deeper) and removed (DELETE) over REST, and streamed as
// server-sent events. Every request needs a valid ID token in "auth"; keys follow the database's
// rules (no ". $ # [ ] /" or control characters, at most 768 bytes), and the database holds no
// empty objects. A stream request is first sent on through one 307 whose Location is an absolute
// address; the stream then starts with a put of the whole value at "/" and hears each change as
// the service sends it: a put at the changed sub-path, a patch with the merged children, or a put
// at "/" when a change above it replaced its value; a keep-alive after each quiet interval (30 s);
// auth_revoked when its ID token expires; cancel when reading there is no longer allowed.
class RealtimeDatabaseService final : public Service {
 public:
  explicit RealtimeDatabaseService(std::shared_ptr<IdentityToolkitService> identity);

  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;
  void serving(bool on) override;
  // The emulator's own address ("http://127.0.0.1:port"), for absolute redirects.
  void setAddress(const std::string& baseUrl);

  // The value at a path ("users_tokens/42"); null when there is none.
  Json value(const std::string& path) const;
  // A write from elsewhere (as a PUT, or a PATCH of children): streams hear it.
  void setValue(const std::string& path, const Json& value);
  void update(const std::string& path, const Json& children);
  // Writes (PUT, PATCH, DELETE) accepted so far.
  int writeCount() const;
  // The uid of the last writer at exactly that path.
  std::optional<std::string> writerOf(const std::string& path) const;
  int openStreams() const;
  // Streams opened so far (after their redirect).
  int streamsOpened() const;
  // Ends every open stream with auth_revoked (their tokens ran out).
  void revokeStreams();
  void setKeepAliveInterval(std::chrono::milliseconds interval);
  // Reading at or below the path is no longer allowed: streams there hear cancel and end, and later
  // reads there are refused (401). allowReads lifts it.
  void denyReads(const std::string& path);
  void allowReads(const std::string& path);

  // Faults of a broken or hostile server. Events end their lines with this ("\n"; the format also
  // allows "\r" and "\r\n").
  void setLineEnding(const std::string& ending);
  // Sent as they stand to every open stream.
  void sendToStreams(const std::string& bytes);
  // Sent as they stand to every stream opened from now on, right after its first event.
  void sendToNewStreams(const std::string& bytes);

 private:
  using Path = std::vector<std::string>;

  Response handle(const Request& request);
  Response stream(const Request& request, const Path& path);
  void write(const Path& path, const Json& value);  // under mutex_
  bool readable(const Path& path) const;             // under mutex_
  std::string event(const std::string& name, const Json& data) const;  // under mutex_
  // Tells the streams of a PUT (children: none) or a PATCH at the path.
  void notify(const Path& path, const std::optional<Json>& children);

  const std::shared_ptr<IdentityToolkitService> identity_;
  mutable std::mutex mutex_;
  // Held across a change and its notification, and across a new stream's first value and its
  // subscription (always taken before mutex_), so that no change falls between the two.
  std::mutex changes_;
  Json tree_ = Json::object();
  int writes_ = 0;
  int streamsOpened_ = 0;
  std::map<std::string, std::string> writers_;
  std::set<std::string> unreadable_;
  std::chrono::milliseconds keepAlive_{30'000};
  std::string lineEnding_ = "\n";
  std::string forNewStreams_;
  std::string address_;
  EventHub hub_;
};

}  // namespace zorvan::emulator
