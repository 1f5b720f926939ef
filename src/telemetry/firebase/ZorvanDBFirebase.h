#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <zorvan/ZorvanCache.h>

#include "core/container/Lazy.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "platform/firebase/FirebaseAuthClient.h"
#include "platform/firebase/RealtimeDatabaseClient.h"
#include "telemetry/firebase/ZorvanAuthFirebase.h"
#include "telemetry/firebase/ZorvanDBFirebaseProtocol.h"
#include "telemetry/firebase/ZorvanFirebase.h"

namespace zorvan {

// The realtime database. Works only once the library has configured the Firebase app; each write
// signs in anonymously first and is skipped when the same value was already written at that
// location (the write cache is keyed by the full path and updated only after a write succeeded;
// a removal clears it at and below the location). The writes and removals of one location are sent
// one at a time, in the order they were asked for; each is checked against the cache when its
// turn comes, so a value equal to the one just before it goes out only if that one failed.
class ZorvanDBFirebase : public ZorvanDBFirebaseProtocol, public std::enable_shared_from_this<ZorvanDBFirebase> {
 public:
  void writeString(const std::string& value, const std::string& table, const std::string& field) override;
  void writeValue(const Value& value, const std::string& rootTable, const std::string& table,
                  const std::string& field) override;
  void removeValue(const std::string& rootTable, const std::string& table, const std::string& field) override;
  void readValue(const std::string& table, const std::optional<std::string>& field, ReadCompletion completion) override;
  bool isThereError(const std::optional<Error>& error) override;

 private:
  struct Clients {
    std::shared_ptr<platform::FirebaseAuthClient> auth;
    std::shared_ptr<platform::RealtimeDatabaseClient> database;
  };
  // None while the Firebase app is not configured or names no database.
  std::optional<Clients> clients();

  // A write (a value) or a removal (none) waiting for its turn at its location.
  struct Change {
    std::uint64_t ticket = 0;
    std::vector<std::string> path;
    std::optional<Value> value;
    std::string text;
    bool signedIn = false;  // its sign-in has answered
  };
  struct Location {
    std::deque<Change> waiting;
    bool sending = false;
  };

  void enqueue(const Clients& clients, std::vector<std::string> path, std::optional<Value> value);
  // Sends the location's next change once its sign-in has answered and nothing else is under way.
  void sendNext(const Clients& clients, const std::string& key);
  void send(const Clients& clients, const std::string& key, const Change& change, bool retried);
  // The change is over (done: the database took it); the next one may go.
  void sent(const Clients& clients, const std::string& key, const Change& change, bool done);

  std::mutex mutex_;
  std::optional<Clients> clients_;
  std::map<std::string, Location> locations_;  // by full path, while something is waiting or under way
  std::uint64_t tickets_ = 0;

  Lazy<ZorvanCache> cache_;
  Lazy<ZorvanAuthFirebase> auth_;
  Lazy<ZorvanLoggerProtocol> logger_;
  Lazy<ZorvanFirebase> firebase_;
};

}  // namespace zorvan
