#include "platform/defaults/SqliteUserDefaults.h"

#include <pthread.h>
#include <sqlite3.h>

#include <exception>
#include <memory>
#include <filesystem>
#include <system_error>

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

std::string messageOf(sqlite3* db, const std::string& step) {
  return step + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

// Opens the database and reads every row. Answers a problem text when the file cannot be used.
std::optional<std::string> openAndLoad(const std::string& path, sqlite3** out,
                                       std::map<std::string, std::shared_ptr<const Value>>& values) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    std::string problem = messageOf(db, "open");
    sqlite3_close_v2(db);
    return problem;
  }
  sqlite3_busy_timeout(db, 5000);
  auto fail = [&](const std::string& step) {
    std::string problem = messageOf(db, step);
    sqlite3_close_v2(db);
    values.clear();
    return std::optional<std::string>(problem);
  };
  {
    Statement check(db, "PRAGMA quick_check");
    if (!check.stmt || sqlite3_step(check.stmt) != SQLITE_ROW) return fail("integrity check");
    const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.stmt, 0));
    if (!verdict || std::string(verdict) != "ok") {
      std::string problem = "integrity check: " + std::string(verdict ? verdict : "no answer");
      sqlite3_close_v2(db);
      return problem;
    }
  }
  // The layout is checked before anything is changed, so an unusable file is moved aside untouched.
  auto select = std::make_unique<Statement>(db, "SELECT key, value FROM defaults");
  if (!select->stmt) {
    Statement known(db, "SELECT 1 FROM sqlite_master WHERE name = 'defaults'");
    if (!known.stmt) return fail("read");
    if (sqlite3_step(known.stmt) == SQLITE_ROW) return fail("layout");
    if (!exec(db, "CREATE TABLE defaults (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL) WITHOUT ROWID")) {
      return fail("layout");
    }
    select = std::make_unique<Statement>(db, "SELECT key, value FROM defaults");
    if (!select->stmt) return fail("read");
  }
  if (!exec(db, "PRAGMA journal_mode=WAL") || !exec(db, "PRAGMA synchronous=NORMAL")) return fail("journal setup");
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
    values[std::move(name)] = std::make_shared<const Value>(std::move(value));
  }
  if (rc != SQLITE_DONE) return fail("read");
  *out = db;
  return std::nullopt;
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

SqliteUserDefaults::OpenResult SqliteUserDefaults::open(const std::string& path) {
  OpenResult result;
  std::map<std::string, Shared> values;
  sqlite3* db = nullptr;
  if (!createPrivateDirectories(fs::path(path).parent_path().string())) {
    result.problem = "cannot create the directory of " + path;
  } else if (auto problem = openAndLoad(path, &db, values)) {
    result.problem = problem;
    result.movedAsideTo = moveAside(path);
    if (result.movedAsideTo) {
      values.clear();
      if (auto again = openAndLoad(path, &db, values)) *result.problem += "; a new database failed too: " + *again;
    }
  }
  if (result.problem) {
    std::string line = "user defaults database " + path + " could not be used (" + *result.problem + ")";
    line += result.movedAsideTo ? "; it was moved aside to " + *result.movedAsideTo + " and the store starts empty"
                                : "; the store starts empty";
    if (!db) line += "; values are kept in memory only";
    logError(line);
  }
  result.defaults = std::shared_ptr<SqliteUserDefaults>(new SqliteUserDefaults(path, db, std::move(values)));
  return result;
}

SqliteUserDefaults::SqliteUserDefaults(std::string path, sqlite3* db, std::map<std::string, Shared> values)
    : path_(std::move(path)), db_(db), values_(std::move(values)) {
  if (!db_) return;
  sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO defaults (key, value) VALUES (?1, ?2)", -1, &upsert_, nullptr);
  sqlite3_prepare_v2(db_, "DELETE FROM defaults WHERE key = ?1", -1, &delete_, nullptr);
  hasWriter_ = true;
  writer_ = std::thread([this] { writerLoop(); });
}

SqliteUserDefaults::~SqliteUserDefaults() { close(); }

bool SqliteUserDefaults::isPersistent() const {
  std::lock_guard lock(mutex_);
  return hasWriter_ && !stopping_;
}

std::optional<Value> SqliteUserDefaults::object(const std::string& key) const {
  Shared found = sharedObject(key);
  if (!found) return std::nullopt;
  return *found;  // copied outside the lock
}

std::shared_ptr<const Value> SqliteUserDefaults::sharedObject(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : it->second;
}

bool SqliteUserDefaults::set(const std::string& key, Value value) {
  if (!acceptForStorage(key, value)) return false;
  auto shared = std::make_shared<const Value>(std::move(value));
  {
    std::lock_guard lock(mutex_);
    values_[key] = shared;
    enqueueLocked({key, std::move(shared)});
    noteChange();
  }
  wake_.notify_one();
  return true;
}

void SqliteUserDefaults::remove(const std::string& key) {
  {
    std::lock_guard lock(mutex_);
    values_.erase(key);
    enqueueLocked({key, nullptr});
    noteChange();
  }
  wake_.notify_one();
}

void SqliteUserDefaults::enqueueLocked(Write write) {
  if (!hasWriter_ || stopping_) {
    warnMemoryOnlyLocked();
    return;
  }
  pending_.push_back(std::move(write));
  ++enqueued_;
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
  pthread_setname_np(pthread_self(), "zorvan.defaults");
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
    if (pending_.empty()) return;  // stopping, and everything is written
    std::vector<Write> batch;
    batch.swap(pending_);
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

void SqliteUserDefaults::close() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
  sqlite3_finalize(upsert_);
  sqlite3_finalize(delete_);
  upsert_ = delete_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

}  // namespace zorvan::platform
