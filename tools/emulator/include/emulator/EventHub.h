#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "emulator/Http.h"

namespace zorvan::emulator {

// The open event streams of one service: each subscriber has a key (a path, a token) and a queue
// of chunks that its streamed answer writes out as they come.
class EventHub {
 public:
  struct Subscriber {
    std::string key;
    std::deque<std::string> chunks;
    bool ended = false;
    // When set, the stream ends once this time has come, with the last chunk given.
    std::optional<std::chrono::steady_clock::time_point> endsAt;
    std::string endChunk;
  };

  std::shared_ptr<Subscriber> subscribe(std::string key, std::vector<std::string> initialChunks = {},
                                        std::optional<std::chrono::steady_clock::time_point> endsAt = std::nullopt,
                                        std::string endChunk = {});
  // Queues the chunk that `chunkFor` gives each subscriber's key (none: nothing for it).
  void publish(const std::function<std::optional<std::string>(const std::string& key)>& chunkFor);
  // Queues a last chunk for the subscribers the predicate picks, then ends their streams.
  void end(const std::function<bool(const std::string& key)>& which, const std::string& lastChunk);
  std::size_t count(const std::function<bool(const std::string& key)>& which) const;
  // While closed, every stream ends at once.
  void setOpen(bool open);

  // Writes the subscriber's chunks until it ends, the client leaves or the hub closes; sends
  // keepAlive after each quiet interval.
  void pump(const std::shared_ptr<Subscriber>& subscriber, const StreamWriter& write, const std::string& keepAlive,
            std::chrono::milliseconds interval);

 private:
  void drop(const std::shared_ptr<Subscriber>& subscriber);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::shared_ptr<Subscriber>> subscribers_;
  bool open_ = true;
};

}  // namespace zorvan::emulator
