#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/runtime/LibraryThread.h"
#include "platform/runtime/ProcessExit.h"
#include <vector>

#include "platform/defaults/UserDefaults.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zorvan::platform {

// User defaults kept in a map in memory, in front of an SQLite database (WAL, synchronous=NORMAL)
// with one row per key. The writer thread opens and loads the database, then commits the writes,
// in order; readers only ever touch the map. The load goes in this order, and a read waits only
// until its own key is in:
// 1. the launch record, a small file beside the database written after the commits that change
//    its content: the values of the keys asked for with keepForLaunch() (or read while
//    noteLaunchReads() was on, in this launch or an earlier one), and the names of all keys. Its
//    keys are readable at once, and so is every key it does not name (there is none); the
//    database's rows replace what it said as they arrive;
// 2. the rows of kLargeValueBytes or less, in key order (a key is readable once the loader has
//    passed it);
// 3. the larger rows, each readable once it is in.
// A key written since the start is readable at once. The integrity check and the journal setup
// come after the load.
class SqliteUserDefaults final : public UserDefaults {
 public:
  struct OpenResult {
    std::shared_ptr<SqliteUserDefaults> defaults;  // always set
    // Why the database could not be used as it was; the values read from it before the problem
    // showed are kept and written into a fresh database.
    std::optional<std::string> problem;
    // Where the unusable database was moved (it is renamed, never deleted).
    std::optional<std::string> movedAsideTo;
  };

  // Starts opening the database at path (creating it when missing) on the store's writer thread
  // and answers at once. A corrupt or unreadable database is moved aside and a fresh one started;
  // when no database can be had at all, the values are kept in memory only. Both are logged.
  static std::shared_ptr<SqliteUserDefaults> start(const std::string& path);
  // start(), then waits until the database is open and checked, and reports what went wrong.
  static OpenResult open(const std::string& path);

  ~SqliteUserDefaults() override;
  SqliteUserDefaults(const SqliteUserDefaults&) = delete;
  SqliteUserDefaults& operator=(const SqliteUserDefaults&) = delete;

  std::optional<Value> object(const std::string& key) const override;
  std::shared_ptr<const Value> sharedObject(const std::string& key) const override;
  std::vector<std::string> keys(const std::string& prefix) const override;
  bool set(const std::string& key, Value value) override;
  void remove(const std::string& key) override;
  bool synchronize() override;
  bool flush(std::chrono::milliseconds timeout) override;

  // Commits what is pending and stops the writer; later writes are kept in memory only. At the
  // process's exit this is done in the stores' stage (ProcessExit.h).
  void close();

  const std::string& path() const { return path_; }
  // False when the values live in memory only (waits until the database is open).
  bool isPersistent() const;
  // Whether every stored row has been read (never waits).
  bool isLoaded() const;
  bool isReadable(const std::string& key) const override;
  void keepForLaunch(const std::string& key) override;
  void noteLaunchReads(bool on) override;
  // The launch record beside the database.
  std::string launchRecordPath() const { return path_ + ".launch"; }
  // Stored values larger than this (encoded) load after all the others.
  static constexpr std::size_t kLargeValueBytes = 64 * 1024;
  // The launch record's caps: its size, the keys whose values it keeps, each value (encoded), and
  // the names of all keys (left out when there are more).
  static constexpr std::size_t kMaxLaunchRecordBytes = 64 * 1024;
  static constexpr std::size_t kMaxLaunchKeys = 64;
  static constexpr std::size_t kMaxLaunchValueBytes = 4 * 1024;
  static constexpr std::size_t kMaxLaunchNameBytes = 48 * 1024;

  // Writes waiting for the writer thread: at most one per key, however often the key was written
  // meanwhile (the latest value or removal stands for all of them).
  std::size_t pendingWrites() const;

 private:
  using Shared = std::shared_ptr<const Value>;
  struct Write {
    std::string key;
    Shared value;  // none removes the key
  };

  explicit SqliteUserDefaults(std::string path);
  void enqueueLocked(Write write);
  void writerLoop();
  void openDatabase();
  void readLaunchRecord();
  std::optional<std::string> loadAndCheck(bool publishRows, bool* unusable);
  void publishRow(std::string key, Shared value, bool large);
  void finishSmallRows();
  void reconcileLaunchRecord(const std::vector<std::string>& unreadable);
  void finishLoad();
  bool commit(const std::vector<Write>& batch);
  void writeLaunchRecord();
  bool keepForLaunchLocked(const std::string& key) const;
  void warnMemoryOnlyLocked();
  bool readableLocked(const std::string& key) const;
  void closeUntil(ExitDeadline deadline);

  const std::string path_;
  std::string openPath_;                // path_ under its resolved directory (the writer thread's)
  sqlite3* db_ = nullptr;               // used by the writer thread only, once started
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;

  mutable std::mutex mutex_;
  mutable std::condition_variable wake_;  // the writer: work, the record, or stop
  std::condition_variable committed_;  // synchronize(): a batch is done
  mutable std::condition_variable loaded_;  // readers: more rows are in, or the database is open
  std::map<std::string, Shared> values_;
  // While loading: the last small row's key read, the large rows still to come, and the keys
  // written or removed since the start (their stored rows are stale).
  std::optional<std::string> loadedThrough_;
  bool smallRowsDone_ = false;
  std::set<std::string> largeToCome_;
  std::set<std::string> changedWhileLoading_;
  // The keys the launch record answered (as they were in it), and all the keys it named, until
  // the load is done.
  std::map<std::string, Shared> fromRecord_;
  std::optional<std::set<std::string>> recordNames_;
  // The keys kept in the launch record, and whether it has to be written again (a read may add
  // its key while noteLaunchReads() is on).
  mutable std::set<std::string> launchKeys_;
  std::set<std::string> recordCovers_;  // the keys in the record on disk
  mutable bool recordStale_ = false;
  bool keysChanged_ = false;  // a key added or removed since the record was written
  bool noteReads_ = false;
  bool loadDone_ = false;
  bool opened_ = false;
  bool memoryOnly_ = false;
  std::optional<std::string> openProblem_;
  std::optional<std::string> movedAsideTo_;
  std::vector<Write> pending_;
  std::unordered_map<std::string, std::size_t> pendingIndex_;  // key -> its write in pending_
  std::uint64_t enqueued_ = 0;
  std::uint64_t done_ = 0;
  bool failedSinceSync_ = false;
  bool stopping_ = false;
  bool warnedMemoryOnly_ = false;
  LibraryThread writer_;
  ExitRegistration atExit_;
};

}  // namespace zorvan::platform
