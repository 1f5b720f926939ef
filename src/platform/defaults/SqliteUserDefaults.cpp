#include "platform/defaults/SqliteUserDefaults.h"

#include <sqlite3.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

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
  return loadDone_ || changedWhileLoading_.count(key) > 0 || (loadedThrough_ && key <= *loadedThrough_);
}

std::optional<Value> SqliteUserDefaults::object(const std::string& key) const {
  Shared found = sharedObject(key);
  if (!found) return std::nullopt;
  return *found;  // copied outside the lock
}

std::shared_ptr<const Value> SqliteUserDefaults::sharedObject(const std::string& key) const {
  std::unique_lock lock(mutex_);
  if (!readableLocked(key)) loaded_.wait(lock, [&] { return readableLocked(key); });
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : it->second;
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
    wake_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
    if (pending_.empty()) return;  // stopping, and everything is written
    std::vector<Write> batch;
    batch.swap(pending_);
    pendingIndex_.clear();
    const std::uint64_t upTo = enqueued_;
    lock.unlock();
    const bool ok = commit(batch);
    batch.clear();  // values released outside the lock
    lock.lock();
    if (!ok) failedSinceSync_ = true;
    done_ = upTo;
    committed_.notify_all();
  }
}

void SqliteUserDefaults::publishRow(std::string key, Shared value) {
  {
    std::lock_guard lock(mutex_);
    if (!changedWhileLoading_.count(key)) values_[key] = std::move(value);
    loadedThrough_ = std::move(key);
  }
  loaded_.notify_all();
}

void SqliteUserDefaults::finishLoad() {
  {
    std::lock_guard lock(mutex_);
    if (loadDone_) return;
    loadDone_ = true;
    loadedThrough_.reset();
    changedWhileLoading_.clear();
  }
  loaded_.notify_all();
}

std::optional<std::string> SqliteUserDefaults::loadAndCheck(bool publishRows, bool* unusable) {
  *unusable = false;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    std::string problem = messageOf(db, "open");
    sqlite3_close_v2(db);
    return problem;
  }
  sqlite3_busy_timeout(db, 5000);
  // Only a file that is no database of ours is unusable; a lock another process holds is not.
  auto fail = [&](const std::string& step, bool notOurs = false) {
    const int code = sqlite3_errcode(db) & 0xff;
    *unusable = notOurs || code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
    std::string problem = messageOf(db, step);
    sqlite3_close_v2(db);
    return std::optional<std::string>(problem);
  };
  constexpr const char* kSelectAll = "SELECT key, value FROM defaults ORDER BY key";
  // Rows come in key order, so a reader waiting for a key is let go as soon as the loader has
  // passed it. The layout is checked before anything is changed, so an unusable file is moved
  // aside untouched.
  bool needsTable = false;
  {
    auto select = std::make_unique<Statement>(db, kSelectAll);
    if (!select->stmt) {
      Statement known(db, "SELECT 1 FROM sqlite_master WHERE name = 'defaults'");
      if (!known.stmt) return fail("read");
      if (sqlite3_step(known.stmt) == SQLITE_ROW) {
        // Another process over the same folder may have made it just now.
        select = std::make_unique<Statement>(db, kSelectAll);
        if (!select->stmt) return fail("layout", true);
      } else {
        needsTable = true;
      }
    }
    if (select->stmt) {
      int rc;
      while ((rc = sqlite3_step(select->stmt)) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select->stmt, 0));
        const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(select->stmt, 1));
        const int size = sqlite3_column_bytes(select->stmt, 1);
        std::string name = key ? std::string(key, static_cast<std::size_t>(sqlite3_column_bytes(select->stmt, 0))) : "";
        Value value = blob ? Value::from_cbor(blob, blob + size, true, false) : Value(Value::value_t::discarded);
        if (!key || !hasStoredForm(value)) {
          // One unreadable row costs only its own key.
          logError("user defaults: the stored value of key \"" + name + "\" is unreadable and was skipped");
          continue;
        }
        if (publishRows) publishRow(std::move(name), std::make_shared<const Value>(std::move(value)));
      }
      if (rc != SQLITE_DONE) return fail("read");
    }
  }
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
  if (!createPrivateDirectories(fs::path(path_).parent_path().string())) {
    problem = "cannot create the directory of " + path_;
  } else if ((problem = loadAndCheck(true, &unusable))) {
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
    }
    sqlite3_bind_text(stmt, 1, write.key.data(), static_cast<int>(write.key.size()), SQLITE_STATIC);
    if (write.value) {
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
