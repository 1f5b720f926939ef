#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/defaults/UserDefaults.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zorvan::platform {

// User defaults kept in a map in memory, in front of an SQLite database (WAL, synchronous=NORMAL)
// with one row per key. Writes change the map at once and are committed, in order, by a writer
// thread of their own; readers only ever touch the map.
class SqliteUserDefaults final : public UserDefaults {
 public:
  struct OpenResult {
    std::shared_ptr<SqliteUserDefaults> defaults;  // always set
    // Why the database could not be used as it was; the store then started empty.
    std::optional<std::string> problem;
    // Where the unusable database was moved (it is renamed, never deleted).
    std::optional<std::string> movedAsideTo;
  };

  // Opens (or creates) the database at path and loads it. A corrupt or unreadable database is
  // moved aside and a fresh one started; when no database can be had at all, the values are
  // kept in memory only. Both are logged and reported in the result, never thrown.
  static OpenResult open(const std::string& path);

  ~SqliteUserDefaults() override;
  SqliteUserDefaults(const SqliteUserDefaults&) = delete;
  SqliteUserDefaults& operator=(const SqliteUserDefaults&) = delete;

  std::optional<Value> object(const std::string& key) const override;
  std::shared_ptr<const Value> sharedObject(const std::string& key) const override;
  bool set(const std::string& key, Value value) override;
  void remove(const std::string& key) override;
  bool synchronize() override;
  bool flush(std::chrono::milliseconds timeout) override;

  // Commits what is pending and stops the writer; later writes are kept in memory only.
  void close();

  const std::string& path() const { return path_; }
  // False when the values live in memory only.
  bool isPersistent() const;

 private:
  using Shared = std::shared_ptr<const Value>;
  struct Write {
    std::string key;
    Shared value;  // none removes the key
  };

  SqliteUserDefaults(std::string path, sqlite3* db, std::map<std::string, Shared> values);
  void enqueueLocked(Write write);
  void writerLoop();
  bool commit(const std::vector<Write>& batch);
  void warnMemoryOnlyLocked();

  const std::string path_;
  sqlite3* db_ = nullptr;               // used by the writer thread only, once started
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;

  mutable std::mutex mutex_;
  std::condition_variable wake_;       // the writer: work or stop
  std::condition_variable committed_;  // synchronize(): a batch is done
  std::map<std::string, Shared> values_;
  std::vector<Write> pending_;
  std::uint64_t enqueued_ = 0;
  std::uint64_t done_ = 0;
  bool failedSinceSync_ = false;
  bool stopping_ = false;
  bool warnedMemoryOnly_ = false;
  bool hasWriter_ = false;  // fixed at construction
  std::thread writer_;
};

}  // namespace zorvan::platform
