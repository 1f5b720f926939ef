#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <zorvan/ZorvanTimeSession.h>

#include "core/storage/ZorvanStorageDataProtocol.h"

namespace zorvan {

// Counts play time in whole seconds and keeps the list of counted sessions, oldest first.
class ZorvanUserTiming {
 public:
  ZorvanUserTiming(std::int64_t userTime, std::shared_ptr<ZorvanStorageDataProtocol> storageData);

  void start();
  // Adds the time since start() and one session, then saves both.
  void stop();
  void save();
  void load();
  // Drops the sessions that ended before the limit (seconds since 1970).
  void removeSessions(std::int64_t olderThan);

  std::int64_t userTime() const;
  bool started() const;
  std::vector<ZorvanTimeSession> sessionList() const;

 private:
  void saveLocked();

  mutable std::mutex mutex_;
  std::int64_t userTime_;
  std::int64_t startTime_ = 0;  // milliseconds since 1970 while started
  bool started_ = false;
  std::vector<ZorvanTimeSession> sessionList_;
  std::shared_ptr<ZorvanStorageDataProtocol> storageData_;
};

}  // namespace zorvan
