#pragma once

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
// a removal clears it at and below the location).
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
  void write(const std::vector<std::string>& path, const Value& value);
  void send(const Clients& clients, const std::vector<std::string>& path, const Value& value, const std::string& text,
            bool retried);

  std::mutex mutex_;
  std::optional<Clients> clients_;

  Lazy<ZorvanCache> cache_;
  Lazy<ZorvanAuthFirebase> auth_;
  Lazy<ZorvanLoggerProtocol> logger_;
  Lazy<ZorvanFirebase> firebase_;
};

}  // namespace zorvan
