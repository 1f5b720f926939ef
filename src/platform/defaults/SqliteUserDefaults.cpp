#include "platform/defaults/SqliteUserDefaults.h"

#include <sqlite3.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/defaults/StoredValue.h"
#include "platform/files/FileSystem.h"
#include "platform/log/LogSink.h"
#include "platform/runtime/Clock.h"

namespace zorvan::platform {

namespace fs = std::filesystem;

namespace {

void logError(const std::string& text) { logSink()->write(LogLevel::error, "Zorvan error: " + text); }

struct Statement {
  sqlite3_stmt* stmt = nullptr;
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
  ~Statement() { sqlite3_finalize(stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
};

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// For the steps SQLite answers "busy" at once instead of waiting, to avoid a deadlock (the change to
// write-ahead logging while another process opens the same new file): tried again for a while.
bool execPatiently(sqlite3* db, const char* sql) {
  for (int attempt = 0;; ++attempt) {
    if (exec(db, sql)) return true;
    if ((sqlite3_errcode(db) & 0xff) != SQLITE_BUSY || attempt == 200) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string messageOf(sqlite3* db, const std::string& step) {
  return step + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

// Renames the database and its journal files beside themselves; answers the new name.
std::optional<std::string> moveAside(const std::string& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return std::nullopt;
  const auto stamp = static_cast<long long>(clock()->secondsSince1970());
  std::string target = path + ".corrupt-" + std::to_string(stamp);
  for (int i = 1; fs::exists(target, ec); ++i) target = path + ".corrupt-" + std::to_string(stamp) + "-" + std::to_string(i);
  fs::rename(path, target, ec);
  if (ec) return std::nullopt;
  for (const char* suffix : {"-wal", "-shm"}) {
    if (fs::exists(path + suffix, ec)) fs::rename(path + suffix, target + suffix, ec);
  }
  return target;
}

}  // namespace

std::shared_ptr<SqliteUserDefaults> SqliteUserDefaults::start(const std::string& path) {
  std::shared_ptr<SqliteUserDefaults> defaults(new SqliteUserDefaults(path));
  auto* raw = defaults.get();
  raw->writer_ = LibraryThread("zorvan.defaults", [raw] { raw->writerLoop(); });
  raw->atExit_ = onProcessExit(ExitStage::stores, [raw](ExitDeadline deadline) { raw->closeUntil(deadline); });
  return defaults;
}

SqliteUserDefaults::OpenResult SqliteUserDefaults::open(const std::string& path) {
  OpenResult result;
  result.defaults = start(path);
  auto& d = *result.defaults;
  std::unique_lock lock(d.mutex_);
  d.loaded_.wait(lock, [&] { return d.opened_; });
  result.problem = d.openProblem_;
  result.movedAsideTo = d.movedAsideTo_;
  return result;
}

SqliteUserDefaults::SqliteUserDefaults(std::string path) : path_(std::move(path)) {}

SqliteUserDefaults::~SqliteUserDefaults() {
  atExit_.release();
  close();
}

bool SqliteUserDefaults::isPersistent() const {
  std::unique_lock lock(mutex_);
  loaded_.wait(lock, [&] { return opened_; });
  return !memoryOnly_ && !stopping_;
}

bool SqliteUserDefaults::isLoaded() const {
  std::lock_guard lock(mutex_);
  return loadDone_;
}

bool SqliteUserDefaults::readableLocked(const std::string& key) const {
  if (loadDone_ || changedWhileLoading_.count(key) > 0 || fromRecord_.count(key) > 0) return true;
  if (recordNames_ && !recordNames_->count(key)) return true;
  if (largeToCome_.count(key) > 0) return false;
  return smallRowsDone_ || (loadedThrough_ && key <= *loadedThrough_);
}

bool SqliteUserDefaults::isReadable(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return readableLocked(key);
}

void SqliteUserDefaults::keepForLaunch(const std::string& key) {
  bool stale;
  {
    std::lock_guard lock(mutex_);
    stale = keepForLaunchLocked(key);
  }
  if (stale) wake_.notify_one();
}

bool SqliteUserDefaults::keepForLaunchLocked(const std::string& key) const {
  if (launchKeys_.count(key) || launchKeys_.size() >= kMaxLaunchKeys) return false;
  launchKeys_.insert(key);
  if (recordCovers_.count(key)) return false;
  recordStale_ = true;
  return true;
}

void SqliteUserDefaults::noteLaunchReads(bool on) {
  std::lock_guard lock(mutex_);
  noteReads_ = on;
}

std::optional<Value> SqliteUserDefaults::object(const std::string& key) const {
  Shared found = sharedObject(key);
  if (!found) return std::nullopt;
  return *found;  // copied outside the lock
}

std::shared_ptr<const Value> SqliteUserDefaults::sharedObject(const std::string& key) const {
  std::unique_lock lock(mutex_);
  // The record is written by the writer thread, told after the read.
  const bool stale = noteReads_ && keepForLaunchLocked(key);
  if (!readableLocked(key)) loaded_.wait(lock, [&] { return readableLocked(key); });
  auto it = values_.find(key);
  Shared found = it == values_.end() ? nullptr : it->second;
  lock.unlock();
  if (stale) wake_.notify_one();
  return found;
}

std::vector<std::string> SqliteUserDefaults::keys(const std::string& prefix) const {
  std::unique_lock lock(mutex_);
  loaded_.wait(lock, [&] { return loadDone_; });
  std::vector<std::string> out;
  for (auto it = values_.lower_bound(prefix); it != values_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
       ++it) {
    out.push_back(it->first);
  }
  return out;
}

std::size_t SqliteUserDefaults::pendingWrites() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

bool SqliteUserDefaults::set(const std::string& key, Value value) {
  if (!acceptForStorage(key, value)) return false;
  auto shared = std::make_shared<const Value>(std::move(value));
  // The value replaced is freed once the lock is let go: a large one takes a while.
  Shared replaced;
  {
    std::lock_guard lock(mutex_);
    replaced = std::exchange(values_[key], shared);
    if (!replaced) keysChanged_ = true;
    if (!loadDone_) changedWhileLoading_.insert(key);
    enqueueLocked({key, std::move(shared)});
    noteChange();
  }
  wake_.notify_one();
  return true;
}

void SqliteUserDefaults::remove(const std::string& key) {
  Shared removed;
  {
    std::lock_guard lock(mutex_);
    if (auto it = values_.find(key); it != values_.end()) {
      removed = std::move(it->second);
      values_.erase(it);
      keysChanged_ = true;
    }
    if (!loadDone_) changedWhileLoading_.insert(key);
    enqueueLocked({key, nullptr});
    noteChange();
  }
  wake_.notify_one();
}

void SqliteUserDefaults::enqueueLocked(Write write) {
  if (memoryOnly_ || stopping_) {
    warnMemoryOnlyLocked();
    return;
  }
  ++enqueued_;
  // The whole queue goes into one transaction, so only the last write of a key matters: an earlier
  // one still waiting is replaced, and a key written on every frame costs one row per commit.
  auto [it, added] = pendingIndex_.try_emplace(write.key, pending_.size());
  if (!added) {
    pending_[it->second].value = std::move(write.value);
    return;
  }
  pending_.push_back(std::move(write));
}

void SqliteUserDefaults::warnMemoryOnlyLocked() {
  failedSinceSync_ = true;
  if (warnedMemoryOnly_) return;
  warnedMemoryOnly_ = true;
  logError("user defaults " + path_ + " are not open; values are kept in memory only");
}

bool SqliteUserDefaults::synchronize() {
  std::unique_lock lock(mutex_);
  const std::uint64_t target = enqueued_;
  committed_.wait(lock, [&] { return done_ >= target; });
  bool ok = !failedSinceSync_;
  failedSinceSync_ = false;
  return ok;
}

bool SqliteUserDefaults::flush(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  const std::uint64_t target = enqueued_;
  return committed_.wait_for(lock, timeout, [&] { return done_ >= target; });
}

void SqliteUserDefaults::writerLoop() {
  openDatabase();
  std::unique_lock lock(mutex_);
  if (memoryOnly_) {
    // Nothing written before the open failed can be stored.
    if (!pending_.empty()) warnMemoryOnlyLocked();
    pending_.clear();
    pendingIndex_.clear();
    done_ = enqueued_;
    committed_.notify_all();
    // Kept until close() joins it, as a writer that opened would be: a thread left finished and
    // unjoined in a store that lives to the end of the process reads as a leak.
    wake_.wait(lock, [&] { return stopping_; });
    return;
  }
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !pending_.empty() || recordStale_; });
    if (pending_.empty() && recordStale_) {
      lock.unlock();
      writeLaunchRecord();
      lock.lock();
      continue;
    }
    if (pending_.empty()) return;  // stopping, and everything is written
    std::vector<Write> batch;
    batch.swap(pending_);
    pendingIndex_.clear();
    const std::uint64_t upTo = enqueued_;
    for (const auto& write : batch) {
      if (launchKeys_.count(write.key)) recordStale_ = true;
    }
    if (std::exchange(keysChanged_, false)) recordStale_ = true;
    lock.unlock();
    const bool ok = commit(batch);
    batch.clear();  // values released outside the lock
    lock.lock();
    if (!ok) failedSinceSync_ = true;
    done_ = upTo;
    committed_.notify_all();
  }
}

void SqliteUserDefaults::writeLaunchRecord() {
  Value launch = Value::object();
  Value names = Value::array();
  std::size_t nameBytes = 0;
  {
    std::lock_guard lock(mutex_);
    recordStale_ = false;
    recordCovers_.clear();
    for (const auto& key : launchKeys_) {
      auto it = values_.find(key);
      if (it == values_.end()) {
        launch[key] = Value::array();
      } else {
        // A wide or long value is left out without encoding it: it would not fit anyway.
        const Value& value = *it->second;
        if (value.is_structured() && value.size() > kMaxLaunchValueBytes / 16) continue;
        if (value.is_string() && value.get_ref<const std::string&>().size() > kMaxLaunchValueBytes) continue;
        if (value.is_binary() && value.get_binary().size() > kMaxLaunchValueBytes) continue;
        if (Value::to_cbor(value).size() > kMaxLaunchValueBytes) continue;
        launch[key] = Value::array({value});
      }
      recordCovers_.insert(key);
    }
    for (const auto& [key, value] : values_) {
      nameBytes += key.size() + 1;
      if (nameBytes > kMaxLaunchNameBytes) break;
      names.push_back(key);
    }
  }
  Value record{{"launch", std::move(launch)}};
  if (nameBytes <= kMaxLaunchNameBytes) record["keys"] = std::move(names);
  // The same rules as a row: a record the next launch could not read is not written.
  std::vector<std::uint8_t> encoded;
  try {
    encoded = Value::to_cbor(record);
  } catch (const std::exception&) {
    encoded.clear();
  }
  std::string error;
  if (!encoded.empty() && encoded.size() <= kMaxLaunchRecordBytes &&
      replaceFileAtomically(launchRecordPath(), std::string(encoded.begin(), encoded.end()), &error)) {
    return;
  }
  // A record that no longer matches the database would answer old values: none is better.
  {
    std::lock_guard lock(mutex_);
    recordCovers_.clear();
  }
  removeFileDurably(launchRecordPath());
  logError("user defaults: the launch record " + launchRecordPath() + " could not be written (" +
           (error.empty() ? std::string("too large") : error) + "); the next launch reads these keys from the database");
}

void SqliteUserDefaults::readLaunchRecord() {
  const std::string path = launchRecordPath();
  std::string error;
  auto content = readRegularFile(path, kMaxLaunchRecordBytes, &error);
  if (!content) {
    if (error.empty()) return;  // none yet
  } else if (auto record = decodeStoredValue(reinterpret_cast<const std::uint8_t*>(content->data()), content->size());
             record && record->is_object() && record->contains("launch") && (*record)["launch"].is_object()) {
    {
      std::lock_guard lock(mutex_);
      for (auto& [key, entry] : (*record)["launch"].items()) {
        if (!entry.is_array() || entry.size() > 1) continue;
        Shared value = entry.empty() ? nullptr : std::make_shared<const Value>(std::move(entry[0]));
        fromRecord_[key] = value;
        recordCovers_.insert(key);
        // Kept from launch to launch: a key read by an earlier launch hook stays in the record.
        if (launchKeys_.size() < kMaxLaunchKeys) launchKeys_.insert(key);
        if (value && !changedWhileLoading_.count(key)) values_[key] = std::move(value);
      }
      if (auto names = record->find("keys"); names != record->end() && names->is_array()) {
        recordNames_.emplace();
        for (const auto& name : *names) {
          if (name.is_string()) recordNames_->insert(name.get<std::string>());
        }
      }
    }
    loaded_.notify_all();
    return;
  } else {
    error = "not a record of ours";
  }
  removeFileDurably(path);
  logError("user defaults: the launch record " + path + " is unreadable (" + error + "); it was removed");
}

void SqliteUserDefaults::publishRow(std::string key, Shared value, bool large) {
  {
    std::lock_guard lock(mutex_);
    if (!changedWhileLoading_.count(key)) {
      // The database is the authority: a launch record that said otherwise is written again.
      if (auto it = fromRecord_.find(key); it != fromRecord_.end()) {
        if (!it->second || !value || *it->second != *value) recordStale_ = true;
        fromRecord_.erase(it);
      } else if (recordNames_ && !recordNames_->count(key)) {
        recordStale_ = true;
      }
      if (value) {
        values_[key] = std::move(value);
      } else {
        values_.erase(key);
      }
    }
    if (large) {
      largeToCome_.erase(key);
    } else {
      loadedThrough_ = std::move(key);
    }
  }
  loaded_.notify_all();
}

void SqliteUserDefaults::finishSmallRows() {
  {
    std::lock_guard lock(mutex_);
    smallRowsDone_ = true;
  }
  loaded_.notify_all();
}

void SqliteUserDefaults::reconcileLaunchRecord(const std::vector<std::string>& unreadable) {
  std::lock_guard lock(mutex_);
  // Values the record had and the database has not.
  for (const auto& [key, value] : fromRecord_) {
    if (!value || changedWhileLoading_.count(key)) continue;
    values_.erase(key);
    recordStale_ = true;
  }
  fromRecord_.clear();
  // An unreadable row would be skipped again at every launch: it goes, unless written meanwhile.
  for (const auto& key : unreadable) {
    if (!changedWhileLoading_.count(key)) enqueueLocked({key, nullptr});
  }
}

void SqliteUserDefaults::finishLoad() {
  {
    std::lock_guard lock(mutex_);
    if (loadDone_) return;
    loadDone_ = true;
    loadedThrough_.reset();
    largeToCome_.clear();
    changedWhileLoading_.clear();
    fromRecord_.clear();
    recordNames_.reset();
  }
  loaded_.notify_all();
}

std::optional<std::string> SqliteUserDefaults::loadAndCheck(bool publishRows, bool* unusable) {
  *unusable = false;
  sqlite3* db = nullptr;
  // A database that is a link is not followed (the directory above is given resolved).
  if (sqlite3_open_v2(openPath_.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW,
                      nullptr) != SQLITE_OK) {
    std::string problem = sqlite3_extended_errcode(db) == SQLITE_CANTOPEN_SYMLINK
                              ? std::string("open: it is a symbolic link, which is not followed")
                              : messageOf(db, "open");
    sqlite3_close_v2(db);
    return problem;
  }
  sqlite3_busy_timeout(db, 5000);
  // Only a file that is no database of ours is unusable; a lock another process holds is not.
  auto fail = [&](const std::string& step, bool notOurs = false) {
    const int code = sqlite3_errcode(db) & 0xff;
    *unusable = notOurs || code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
    std::string problem = messageOf(db, step);
    exec(db, "ROLLBACK");
    sqlite3_close_v2(db);
    return std::optional<std::string>(problem);
  };
  // The large rows' keys first, then the small rows in key order, so that a reader waiting for a
  // small key is let go as soon as the loader has passed it, whatever the large values weigh;
  // then the large rows. One read transaction, so no row moves between the steps. The layout is
  // checked before anything is changed, so an unusable file is moved aside untouched.
  constexpr const char* kLargeKeys = "SELECT key FROM defaults WHERE length(value) > ?1";
  constexpr const char* kRows = "SELECT key, value FROM defaults WHERE (length(value) > ?1) = ?2 ORDER BY key";
  bool needsTable = false;
  std::vector<std::string> unreadable;
  {
    if (!exec(db, "BEGIN")) return fail("read");
    auto largeKeys = std::make_unique<Statement>(db, kLargeKeys);
    if (!largeKeys->stmt) {
      Statement known(db, "SELECT 1 FROM sqlite_master WHERE name = 'defaults'");
      if (!known.stmt) return fail("read");
      if (sqlite3_step(known.stmt) == SQLITE_ROW) {
        // Another process over the same folder may have made it just now.
        largeKeys = std::make_unique<Statement>(db, kLargeKeys);
        if (!largeKeys->stmt) return fail("layout", true);
      } else {
        needsTable = true;
      }
    }
    if (largeKeys->stmt) {
      std::set<std::string> large;
      sqlite3_bind_int64(largeKeys->stmt, 1, static_cast<sqlite3_int64>(kLargeValueBytes));
      int rc;
      while ((rc = sqlite3_step(largeKeys->stmt)) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(largeKeys->stmt, 0));
        if (key) large.emplace(key, static_cast<std::size_t>(sqlite3_column_bytes(largeKeys->stmt, 0)));
      }
      if (rc != SQLITE_DONE) return fail("read");
      if (publishRows) {
        std::lock_guard lock(mutex_);
        largeToCome_ = std::move(large);
      }
      for (const bool largeRows : {false, true}) {
        Statement rows(db, kRows);
        if (!rows.stmt) return fail("layout", true);
        sqlite3_bind_int64(rows.stmt, 1, static_cast<sqlite3_int64>(kLargeValueBytes));
        sqlite3_bind_int(rows.stmt, 2, largeRows ? 1 : 0);
        while ((rc = sqlite3_step(rows.stmt)) == SQLITE_ROW) {
          const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(rows.stmt, 0));
          if (!key) continue;
          const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(rows.stmt, 1));
          const auto size = static_cast<std::size_t>(sqlite3_column_bytes(rows.stmt, 1));
          std::string name(key, static_cast<std::size_t>(sqlite3_column_bytes(rows.stmt, 0)));
          std::optional<Value> value = decodeStoredValue(blob, size);
          if (!value) {
            // One unreadable row costs only its own key, and only once.
            logError("user defaults: the stored value of key \"" + name +
                     "\" is unreadable (malformed, or past the bounds of a stored value); it was skipped and removed");
            unreadable.push_back(name);
          }
          if (publishRows) {
            publishRow(std::move(name), value ? std::make_shared<const Value>(std::move(*value)) : nullptr, largeRows);
          }
        }
        if (rc != SQLITE_DONE) return fail("read");
        if (!largeRows && publishRows) finishSmallRows();
      }
    }
    exec(db, "COMMIT");
  }
  if (publishRows) reconcileLaunchRecord(unreadable);
  // Everything there is has been read: readers no longer wait, whatever the checks below find.
  finishLoad();
  // Another process may make it at the same moment: that one is as good as ours.
  if (needsTable &&
      !execPatiently(db, "CREATE TABLE IF NOT EXISTS defaults (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL) WITHOUT ROWID")) {
    return fail("layout");
  }
  {
    Statement check(db, "PRAGMA quick_check");
    if (!check.stmt || sqlite3_step(check.stmt) != SQLITE_ROW) return fail("integrity check");
    const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.stmt, 0));
    if (!verdict || std::string(verdict) != "ok") {
      std::string problem = "integrity check: " + std::string(verdict ? verdict : "no answer");
      sqlite3_close_v2(db);
      *unusable = true;
      return problem;
    }
  }
  if (!execPatiently(db, "PRAGMA journal_mode=WAL") || !exec(db, "PRAGMA synchronous=NORMAL")) {
    return fail("journal setup");
  }
  if (sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO defaults (key, value) VALUES (?1, ?2)", -1, &upsert_, nullptr) !=
          SQLITE_OK ||
      sqlite3_prepare_v2(db, "DELETE FROM defaults WHERE key = ?1", -1, &delete_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(delete_);
    upsert_ = delete_ = nullptr;
    return fail("prepare");
  }
  db_ = db;
  return std::nullopt;
}

void SqliteUserDefaults::openDatabase() {
  std::optional<std::string> problem;
  std::optional<std::string> movedAside;
  bool unusable = false;
  readLaunchRecord();
  const fs::path directory = fs::path(path_).parent_path();
  if (!createPrivateDirectories(directory.string())) {
    problem = "cannot create the directory of " + path_;
  } else {
    // Only the database's own name must not be a link: the folders above it may be.
    std::error_code ec;
    const fs::path resolved = fs::canonical(directory, ec);
    openPath_ = ec ? path_ : (resolved / fs::path(path_).filename()).string();
    problem = loadAndCheck(true, &unusable);
  }
  if (problem) {
    finishLoad();
    // A database another process is using stays where it is: moving it aside would lose that
    // process's values.
    if (unusable) movedAside = moveAside(path_);
    if (movedAside) {
      bool again = false;
      if (auto second = loadAndCheck(false, &again)) *problem += "; a new database failed too: " + *second;
    }
  }
  finishLoad();
  std::size_t kept = 0;
  if (problem && db_) {
    // What was read before the problem showed goes into the fresh database.
    std::vector<Write> rewrite;
    {
      std::lock_guard lock(mutex_);
      for (const auto& [key, value] : values_) rewrite.push_back({key, value});
    }
    kept = rewrite.size();
    if (!rewrite.empty()) commit(rewrite);
  }
  if (problem) {
    std::string line = "user defaults database " + path_ + " could not be used (" + *problem + ")";
    if (movedAside) line += "; it was moved aside to " + *movedAside;
    if (kept) {
      line += (movedAside ? " and " : "; ") + std::string("the ") + std::to_string(kept) +
              " values in memory were written to a fresh one";
    } else if (movedAside || unusable) {
      line += movedAside ? " and the store starts empty" : "; the store starts empty";
    }
    if (!db_) line += "; values are kept in memory only";
    logError(line);
  }
  {
    std::lock_guard lock(mutex_);
    opened_ = true;
    memoryOnly_ = db_ == nullptr;
    // The line above said so already.
    if (memoryOnly_ && problem) warnedMemoryOnly_ = true;
    openProblem_ = problem;
    movedAsideTo_ = movedAside;
  }
  loaded_.notify_all();
}

bool SqliteUserDefaults::commit(const std::vector<Write>& batch) {
  // Every write queued meanwhile goes into one transaction, in the order it was made.
  if (!upsert_ || !delete_ || !exec(db_, "BEGIN IMMEDIATE")) {
    logError("user defaults: " + messageOf(db_, "cannot start a write"));
    return false;
  }
  bool ok = true;
  for (const auto& write : batch) {
    sqlite3_stmt* stmt = write.value ? upsert_ : delete_;
    std::vector<std::uint8_t> encoded;
    if (write.value) {
      try {
        encoded = Value::to_cbor(*write.value);
      } catch (const std::exception& e) {
        logError("user defaults: cannot encode key \"" + write.key + "\": " + e.what());
        continue;
      }
      if (encoded.size() > kMaxStoredValueBytes) {
        // It could not be read back: the key's older row goes too, so no stale value returns.
        logError("user defaults: the value of key \"" + write.key + "\" is larger than " +
                 std::to_string(kMaxStoredValueBytes) + " bytes; it is kept in memory only");
        encoded.clear();
        stmt = delete_;
      }
    }
    sqlite3_bind_text(stmt, 1, write.key.data(), static_cast<int>(write.key.size()), SQLITE_STATIC);
    if (stmt == upsert_) {
      sqlite3_bind_blob(stmt, 2, encoded.data(), static_cast<int>(encoded.size()), SQLITE_STATIC);
    }
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (rc != SQLITE_DONE) {
      ok = false;
      break;
    }
  }
  if (ok && exec(db_, "COMMIT")) return true;
  const std::string problem = messageOf(db_, "write");
  exec(db_, "ROLLBACK");
  logError("user defaults: " + std::to_string(batch.size()) + " writes were not stored (" + problem +
           "); they are kept in memory");
  return false;
}

void SqliteUserDefaults::close() { closeUntil(ExitDeadline::max()); }

void SqliteUserDefaults::closeUntil(ExitDeadline deadline) {
  LibraryThread writer;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    writer = std::move(writer_);
  }
  wake_.notify_all();
  // A writer still busy at the deadline keeps the database: it is closed with the process.
  if (!writer.joinUntil(deadline)) return;
  sqlite3_finalize(upsert_);
  sqlite3_finalize(delete_);
  upsert_ = delete_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

}  // namespace zorvan::platform
