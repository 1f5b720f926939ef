// A user-defaults write as the caller sees it, against a raw SQLite commit of the same row.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/defaults/SqliteUserDefaults.h"

namespace {

using namespace zorvan;

struct TempDir {
  std::string path;
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvan-bench-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

// Baseline: one prepared INSERT OR REPLACE committed on its own, in the same journal mode.
void BM_RawSqliteCommit(benchmark::State& state) {
  TempDir dir;
  sqlite3* db = nullptr;
  sqlite3_open((dir.path + "/raw.sqlite").c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "CREATE TABLE defaults (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL) WITHOUT ROWID",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO defaults (key, value) VALUES (?1, ?2)", -1, &insert, nullptr);
  std::int64_t counter = 0;
  for (auto _ : state) {
    auto encoded = Value::to_cbor(Value(++counter));
    sqlite3_bind_text(insert, 1, "last_init", -1, SQLITE_STATIC);
    sqlite3_bind_blob(insert, 2, encoded.data(), static_cast<int>(encoded.size()), SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
}
BENCHMARK(BM_RawSqliteCommit);

// The caller's side of a write: the map is updated and the write queued for the writer thread.
void BM_UserDefaultsWrite(benchmark::State& state) {
  TempDir dir;
  auto defaults = platform::SqliteUserDefaults::open(dir.path + "/UserDefaults.sqlite").defaults;
  std::int64_t counter = 0;
  for (auto _ : state) defaults->set("last_init", Value(++counter));
  defaults->synchronize();
}
BENCHMARK(BM_UserDefaultsWrite);

// A write followed by waiting until it is on disk (what synchronising after every write would cost).
void BM_UserDefaultsWriteAndSynchronize(benchmark::State& state) {
  TempDir dir;
  auto defaults = platform::SqliteUserDefaults::open(dir.path + "/UserDefaults.sqlite").defaults;
  std::int64_t counter = 0;
  for (auto _ : state) {
    defaults->set("last_init", Value(++counter));
    defaults->synchronize();
  }
}
BENCHMARK(BM_UserDefaultsWriteAndSynchronize);

}  // namespace

BENCHMARK_MAIN();
