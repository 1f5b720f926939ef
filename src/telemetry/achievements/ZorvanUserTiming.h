#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <zorvan/ZorvanTimeSession.h>

#include "core/storage/ZorvanStorageDataProtocol.h"
#include "telemetry/achievements/PlaySessionRuns.h"

namespace zorvan {

// Counts play time in whole seconds and keeps the counted sessions, oldest first. The sessions
// are stored as runs of back-to-back sessions, a fixed number of runs per user-defaults entry:
// each save writes the total, the entries whose runs changed (in steady play the last one) and a
// small index, so a ten-second tick writes the same few bytes on the sixth day as on the first.
class ZorvanUserTiming {
 public:
  static constexpr const char* kUserTime = "user_time";
  // Where earlier versions kept every session as one list; read once and replaced.
  static constexpr const char* kUserSession = "user_session";
  // {"first_page": n, "next_run": n}, and the runs of page n under kSessionPage + n.
  static constexpr const char* kSessionPages = "user_session_pages";
  static constexpr const char* kSessionPage = "user_session_page_";
  static constexpr std::int64_t kRunsPerPage = 8;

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
  // The summed length of the sessions that started after the time, and whether there are any.
  std::int64_t sessionTimeStartedAfter(std::int64_t time) const;
  bool hasSessions() const;
  // Each session on its own (for tests and tools: the evaluation never lists them).
  std::vector<ZorvanTimeSession> sessionList() const;

 private:
  void saveLocked();
  // The pages an index names, first and last; none for an index that is not ours.
  static std::optional<std::pair<std::int64_t, std::int64_t>> pageRange(const Value& index);
  void loadPagesLocked(const Value& index);
  void moveOldListLocked(const Value& list, std::optional<std::pair<std::int64_t, std::int64_t>> earlierPages);
  void markChanged(std::int64_t sequence) { dirtyPages_.insert(sequence / kRunsPerPage); }

  mutable std::mutex mutex_;
  std::int64_t userTime_;
  std::int64_t startTime_ = 0;  // milliseconds since 1970 while started
  bool started_ = false;
  PlaySessionRuns runs_;
  std::set<std::int64_t> dirtyPages_;  // pages whose stored runs differ from the ones in memory
  Value storedIndex_;                  // the index as last written or read
  std::shared_ptr<ZorvanStorageDataProtocol> storageData_;
};

}  // namespace zorvan
