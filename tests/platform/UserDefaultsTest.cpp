/*
 * Exercises a key-value store that answers from memory while a background writer puts its changes
 * into a SQLite file. Most tests write through one store, close it and open a second on the same
 * path to see what reached the disk. Separate SQLite connections create the states the store would
 * not make itself: a held lock, foreign rows, a damaged page. open() reports the problems it met,
 * start() returns while the database may still be locked, and synchronize() answers whether the
 * writes so far are on disk.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/defaults/MemoryUserDefaults.h"
#include "platform/defaults/SqliteUserDefaults.h"
#include "support/RuntimeFixture.h"
#include "support/TempDirectory.h"

namespace zorvan::platform {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a polling test may call this before
// the file exists.
std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// Runs SQL on the database file directly, beside the store.
void rawExec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  // A missing file is created here. A failed ASSERT ends this helper only; the calling test goes
  // on.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// The number of rows the database holds under the key.
int rowsFor(const std::string& path, const std::string& key) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM defaults WHERE key = ?1", -1, &stmt, nullptr);
  sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  // A failed query gives -1, so a missing table cannot pass for zero rows.
  const int rows = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

// Produces the digits for an SQL blob literal, x'...'.
std::string hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  // Read as unsigned, since a negative char would index outside kDigits. The byte 0x81 gives 8 and
  // 1, so "81".
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 0xf]);
  }
  return out;
}

// Returns the encoding as a string, so that encoded values and handwritten bytes can share one
// table of rows.
std::string cbor(const Value& value) {
  const auto bytes = Value::to_cbor(value);
  return std::string(bytes.begin(), bytes.end());
}

// An array inside an array ... `levels` deep around the item.
Value nested(int levels, Value item) {
  // Each round wraps the item once more: nested(2, 1) is [[1]], and nested(0, 1) is 1 itself.
  for (int i = 0; i < levels; ++i) item = Value::array({std::move(item)});
  return item;
}

class UserDefaultsTest : public testing::RuntimeFixture {
 protected:
  // For tests that expect a clean open; those that provoke a problem call SqliteUserDefaults::open
  // themselves. The message is evaluated only on failure, when the optional holds a text.
  std::shared_ptr<SqliteUserDefaults> open() {
    auto result = SqliteUserDefaults::open(path_);
    EXPECT_FALSE(result.problem) << *result.problem;
    return result.defaults;
  }

  // Must stay above path_, whose initialiser uses it, because members are initialised in the order
  // of their declaration.
  testing::TempDirectory dir_;
  // The "prefs" directory does not exist at first, so the first open has to create it. A test that
  // places a file there beforehand makes the directory itself.
  std::string path_ = dir_ / "prefs/UserDefaults.sqlite";
};

TEST_F(UserDefaultsTest, ValuesKeepTheirKindAcrossAReopen) {
  const std::pair<std::string, Value> values[] = {
      {"text", "Привет, world"},
      {"integer", 42},
      {"negative", -7},
      {"largest", std::numeric_limits<std::int64_t>::max()},
      {"unsigned", std::numeric_limits<std::uint64_t>::max()},
      {"whole double", 1.0},
      {"fraction", 0.1},
      {"true", true},
      {"false", false},
      {"array", Value::array({1, "two", 3.5, Value::array()})},
      {"dictionary", Value{{"nested", Value{{"k", "v"}}}, {"list", Value::array({false})}}},
      {"data", Value::binary({0, 1, 2, 255})},
      {"", "an empty key is a key"},
  };
  auto defaults = open();
  for (const auto& [key, value] : values) ASSERT_TRUE(defaults->set(key, value)) << key;
  // Closed before the second store opens, so the values below come from the file and not from this
  // store's memory.
  defaults->close();

  auto reopened = open();
  for (const auto& [key, value] : values) {
    auto loaded = reopened->object(key);
    ASSERT_TRUE(loaded) << key;
    // Equality treats 1 and 1.0 as the same number, which is why the kinds are compared separately
    // below.
    EXPECT_EQ(*loaded, value) << key;
    // 1.0 stays a double and 1 an integer (signed or not: the platform has one integer kind).
    EXPECT_EQ(loaded->is_number_float(), value.is_number_float()) << key;
    EXPECT_EQ(loaded->is_number_integer(), value.is_number_integer()) << key;
    EXPECT_EQ(loaded->is_binary(), value.is_binary()) << key;
  }
  EXPECT_FALSE(reopened->object("never written"));
}

TEST_F(UserDefaultsTest, WritesReachTheDiskInTheOrderTheyWereMade) {
  auto defaults = open();
  // If the removal were applied after the second set, "a" would be missing on reopening; if the
  // first set came last, it would be 1.
  defaults->set("a", 1);
  defaults->remove("a");
  defaults->set("a", 2);
  defaults->set("b", "gone soon");
  defaults->remove("b");
  for (int i = 0; i < 500; ++i) defaults->set("counter", i);
  EXPECT_TRUE(defaults->synchronize());
  defaults->close();

  auto reopened = open();
  EXPECT_EQ(reopened->object("a"), Value(2));
  EXPECT_FALSE(reopened->object("b"));
  EXPECT_EQ(reopened->object("counter"), Value(499));
}

TEST_F(UserDefaultsTest, WritesFromManyThreadsAreAllKept) {
  auto defaults = open();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value, because the loop goes on changing t while the
    // threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) defaults->set("t" + std::to_string(t) + "-" + std::to_string(i), i);
    });
  }
  // All writers have to finish before close(), since a later write would stay in memory.
  for (auto& t : threads) t.join();
  defaults->close();

  auto reopened = open();
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 100; ++i) EXPECT_EQ(reopened->object("t" + std::to_string(t) + "-" + std::to_string(i)), Value(i));
  }
}

TEST_F(UserDefaultsTest, CallersNeitherWaitForALockedDatabaseNorLoseTheirWrite) {
  auto defaults = open();
  defaults->set("before", true);
  // Waits until the writer is done. Otherwise it could still hold the lock, and BEGIN EXCLUSIVE
  // below, which has no busy timeout, would fail.
  ASSERT_TRUE(defaults->synchronize());

  // Another connection holds the write lock: the store's writer has to wait, its callers do not.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_TRUE(defaults->set("during", "written while locked"));
  EXPECT_EQ(defaults->object("during"), Value("written while locked"));
  EXPECT_EQ(defaults->object("before"), Value(true));
  // Gives the lock back; until then the writer cannot store "during" and synchronize() could not
  // succeed.
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);

  EXPECT_TRUE(defaults->synchronize());
  defaults->close();
  EXPECT_EQ(open()->object("during"), Value("written while locked"));
}

TEST_F(UserDefaultsTest, WritesToOneKeyWaitingForTheWriterAreMergedIntoTheLastOne) {
  auto defaults = open();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  // The writer takes this one and waits for the lock; what follows queues behind it.
  defaults->set("first", 0);
  // Once the queue is empty the writer has taken "first". Without this wait it might still be
  // counted below, giving 4 pending writes instead of 3.
  ASSERT_TRUE(runUntil([&] { return defaults->pendingWrites() == 0; }));

  const Value large{{"blob", std::string(10'000, 'x')}};
  for (int i = 0; i < 2'000; ++i) {
    Value value = large;
    // The number marks each value, so the reopened store shows which of the 2,000 writes survived.
    value["i"] = i;
    defaults->set("every frame", std::move(value));
  }
  // A set followed by a removal leaves one removal, and a removal followed by a set leaves one
  // set. Together with "every frame" that makes three keys waiting.
  defaults->set("gone", 1);
  defaults->remove("gone");
  defaults->remove("back");
  defaults->set("back", "again");
  // 20 MB of writes wait as three rows.
  EXPECT_EQ(defaults->pendingWrites(), 3u);
  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);

  EXPECT_TRUE(defaults->synchronize());
  defaults->close();
  auto reopened = open();
  // If the key were missing, value_or supplies a null value and the comparison fails, instead of
  // an empty optional being read.
  EXPECT_EQ(reopened->object("every frame").value_or(Value())["i"], 1'999);
  EXPECT_FALSE(reopened->object("gone"));
  EXPECT_EQ(reopened->object("back"), Value("again"));
  EXPECT_EQ(reopened->object("first"), Value(0));
}

TEST_F(UserDefaultsTest, KeysAreListedByPrefixAfterTheLoad) {
  auto defaults = open();
  // Stored out of order, while the result is expected sorted. "buffer" and "bufferx" lack the
  // slash and must not match; "buffer/" equals the prefix and does.
  for (const char* key : {"buffer/b", "buffer/a", "buffer", "bufferx", "other", "buffer/"}) defaults->set(key, 1);
  defaults->close();
  auto reopened = open();
  // Changes made after the load have to show in the listing too, not just the rows that were read.
  reopened->remove("buffer/b");
  reopened->set("buffer/c", 2);
  EXPECT_EQ(reopened->keys("buffer/"), (std::vector<std::string>{"buffer/", "buffer/a", "buffer/c"}));
  EXPECT_EQ(reopened->keys("nothing"), std::vector<std::string>{});

  MemoryUserDefaults memory;
  memory.set("buffer/a", 1);
  memory.set("bufferx", 1);
  EXPECT_EQ(memory.keys("buffer/"), std::vector<std::string>{"buffer/a"});
}

TEST_F(UserDefaultsTest, ValuesWithoutAStoredFormAreRefusedAndLogged) {
  // Valid as a value in memory, but nested beyond what the store accepts.
  Value deep = 1;
  for (int i = 0; i < 1000; ++i) deep = Value::array({std::move(deep)});
  const Value refused[] = {Value(nullptr), Value{{"a", nullptr}}, Value::array({1, nullptr}), deep};

  std::shared_ptr<UserDefaults> stores[] = {open(), std::make_shared<MemoryUserDefaults>()};
  for (const auto& defaults : stores) {
    // The earlier value shows that a refused set() leaves the key as it was instead of clearing
    // it.
    defaults->set("key", "kept");
    for (const auto& value : refused) {
      // Emptied for each value, so the line found below belongs to this refusal and not to the one
      // before.
      log_->clear();
      EXPECT_FALSE(defaults->set("key", value));
      EXPECT_EQ(defaults->object("key"), Value("kept"));
      // The text is cut to 40 characters because the deep value alone prints as 2,001: a thousand
      // brackets on each side of the 1.
      EXPECT_TRUE(log_->contains("has no stored form")) << value.dump().substr(0, 40);
    }
  }
}

TEST_F(UserDefaultsTest, AnUnusableDatabaseIsMovedAsideAndTheStoreStartsEmpty) {
  const struct {
    const char* name;
    std::function<void(const std::string& path)> spoil;
  } cases[] = {
      {"text instead of a database", [](const std::string& p) { std::ofstream(p) << "these are not the pages you want"; }},
      {"zeroes", [](const std::string& p) { std::ofstream(p, std::ios::binary) << std::string(8192, '\0'); }},
      {"a database of another layout",
       [](const std::string& p) { rawExec(p, "CREATE TABLE defaults (something_else INTEGER)"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Also removes the file moved aside in the round before. The directory is made again because
    // the spoiling functions write into it before a store exists.
    fs::remove_all(dir_ / "prefs");
    fs::create_directories(dir_ / "prefs");
    c.spoil(path_);
    // Read before the open, to prove afterwards that the moved file has the same bytes.
    const std::string original = contentOf(path_);
    log_->clear();

    auto result = SqliteUserDefaults::open(path_);
    ASSERT_TRUE(result.problem);
    ASSERT_TRUE(result.movedAsideTo);
    EXPECT_EQ(contentOf(*result.movedAsideTo), original);  // renamed, not deleted
    EXPECT_TRUE(log_->contains("moved aside to " + *result.movedAsideTo));
    EXPECT_FALSE(result.defaults->object("anything"));

    // The fresh database works and keeps its values.
    EXPECT_TRUE(result.defaults->set("fresh", 1));
    result.defaults->close();
    // This open() also expects no problem, so the replacement file has to pass the checks its
    // predecessor failed.
    EXPECT_EQ(open()->object("fresh"), Value(1));
  }
}

// Processes of one game over one data directory open the same new file at once: each connection
// here stands for one, and none may take the table another just made for a foreign layout.
TEST_F(UserDefaultsTest, StoresOpeningOneNewFileAtOnceKeepEachOthersValues) {
  constexpr int kStores = 8;
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    // Each round starts without the directory, so the stores compete to create that as well as the
    // file.
    fs::remove_all(dir_ / "prefs");
    std::vector<std::future<std::optional<std::string>>> opened;
    for (int i = 0; i < kStores; ++i) {
      // launch::async forces a thread for each store. Under the default policy the calls might be
      // deferred until get() and run one after another, without any race.
      opened.push_back(std::async(std::launch::async, [this, i] {
        auto result = SqliteUserDefaults::open(path_);
        result.defaults->set("store_" + std::to_string(i), i);
        result.defaults->close();
        return result.problem;
      }));
    }
    for (auto& f : opened) {
      // get() waits for the store to be closed, so every value is on disk before the check below.
      auto problem = f.get();
      EXPECT_FALSE(problem) << *problem;
    }
    auto reopened = open();
    for (int i = 0; i < kStores; ++i) EXPECT_EQ(reopened->object("store_" + std::to_string(i)), Value(i)) << i;
    reopened->close();
    // A file moved aside has ".corrupt" in its name; finding one means that a store took another's
    // new database for a damaged one.
    for (const auto& entry : fs::directory_iterator(dir_ / "prefs")) {
      EXPECT_EQ(entry.path().string().find(".corrupt"), std::string::npos) << entry.path();
    }
  }
}

TEST_F(UserDefaultsTest, ReadsDuringASlowOpenWaitOnlyForTheirOwnKeys) {
  // One key is left alone after the restart, one overwritten and one removed, each with an old row
  // in the database.
  auto first = open();
  first->set("stored", 1);
  first->set("overwritten", "old");
  first->set("removed", true);
  first->close();
  // A rollback journal, so that another connection's lock keeps the loader from reading at all.
  rawExec(path_, "PRAGMA journal_mode=DELETE");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

  // Returns although the loader cannot read yet; open() is not used here because it reports what
  // the load found.
  auto defaults = SqliteUserDefaults::start(path_);
  defaults->set("overwritten", "new");
  defaults->remove("removed");
  defaults->set("fresh", 3);
  // Keys written since the start are answered from memory while the database is still locked.
  EXPECT_EQ(defaults->object("overwritten"), Value("new"));
  // The removal itself is remembered, so the read answers "no value" without waiting for the old
  // row.
  EXPECT_FALSE(defaults->object("removed"));
  EXPECT_EQ(defaults->object("fresh"), Value(3));
  // Shows that the three answers above came before any row was loaded.
  EXPECT_FALSE(defaults->isLoaded());

  // A stored key waits for the loader, and the loader's stale rows do not undo the new writes.
  auto stored = std::async(std::launch::async, [&] { return defaults->object("stored"); });
  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  // get() returns only after the blocked read does, which needs the lock released above.
  EXPECT_EQ(stored.get(), Value(1));
  EXPECT_EQ(defaults->object("overwritten"), Value("new"));
  EXPECT_FALSE(defaults->object("removed"));
  EXPECT_TRUE(defaults->synchronize());
  defaults->close();

  // A new store shows that the database, and not only the memory of the first, has the new values.
  auto reopened = open();
  EXPECT_EQ(reopened->object("stored"), Value(1));
  EXPECT_EQ(reopened->object("overwritten"), Value("new"));
  EXPECT_FALSE(reopened->object("removed"));
  EXPECT_EQ(reopened->object("fresh"), Value(3));
}

TEST_F(UserDefaultsTest, ADatabaseFailingItsCheckAfterTheLoadKeepsWhatWasRead) {
  auto first = open();
  first->set("kept", "value");
  first->close();
  // A damaged page outside the table: every row reads, the integrity check fails.
  rawExec(path_, "PRAGMA journal_mode=DELETE; CREATE TABLE other (n INTEGER); CREATE INDEX other_n ON other (n);"
                 "INSERT INTO other VALUES (1), (2), (3);");
  // Filled from the schema table, since the place of the index in the file is SQLite's choice.
  int page = 0, pageSize = 0;
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master WHERE name = 'other_n'",
                       -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    page = sqlite3_column_int(stmt, 0);
    pageSize = sqlite3_column_int(stmt, 1);
    sqlite3_finalize(stmt);
    // The connection is closed before the file is changed underneath it.
    sqlite3_close(db);
  }
  {
    std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
    // Pages are numbered from 1, so page 5 of 4096 bytes would start at 16384. The journal mode
    // set above keeps the page in the main file, where no write-ahead log can hide the change.
    file.seekp(static_cast<std::streamoff>(page - 1) * pageSize);
    file.write("\x07\xff\xff\xff\xff\xff\xff\xff", 8);  // no valid page type
  }

  auto result = SqliteUserDefaults::open(path_);
  ASSERT_TRUE(result.problem);
  EXPECT_NE(result.problem->find("integrity check"), std::string::npos) << *result.problem;
  ASSERT_TRUE(result.movedAsideTo);
  // The rows were read before the check failed, so the store keeps them although it reports a
  // problem.
  EXPECT_EQ(result.defaults->object("kept"), Value("value"));
  EXPECT_TRUE(log_->contains("values in memory were written to a fresh one"));
  result.defaults->close();
  // Read from the fresh file, so the values were written there and not merely kept in memory.
  EXPECT_EQ(open()->object("kept"), Value("value"));
}

TEST_F(UserDefaultsTest, AnUnreadableRowCostsOnlyItsOwnKey) {
  auto defaults = open();
  defaults->set("good", "still here");
  defaults->close();
  // Inserted with raw SQL, because set() encodes what it is given and could not leave an
  // undecodable row.
  rawExec(path_, "INSERT INTO defaults (key, value) VALUES ('bad', x'ff00ff')");

  log_->clear();
  auto reopened = open();
  EXPECT_EQ(reopened->object("good"), Value("still here"));
  EXPECT_FALSE(reopened->object("bad"));
  EXPECT_TRUE(log_->contains("\"bad\" is unreadable"));
}

// Rows the loader must not decode: each is skipped and removed with one log line, and the other
// rows load. The first once overflowed the loader's stack at every launch.
TEST_F(UserDefaultsTest, RowsPastTheBoundsOfAStoredValueAreSkippedAndRemoved) {
  const struct {
    const char* key;
    // Holds the raw bytes of the row. One literal is split before its last letter "a", which the
    // hex escape would otherwise take as another digit.
    std::string cbor;
  } rows[] = {
      {"deep", std::string(20000, '\x81')},                          // an array in an array ...
      {"one-too-deep", cbor(nested(kMaxStoredDepth + 1, 1))},
      {"indefinite", std::string("\x9f\x01\xff", 3)},                // no count to check
      {"tagged", std::string("\xc1\x01", 2)},
      {"string-past-end", std::string("\x7a\xff\xff\xff\xff" "a", 6)},
      {"count-past-end", std::string("\x9b\xff\xff\xff\xff\xff\xff\xff\xff\x01", 10)},
      {"trailing", std::string("\x01\x01", 2)},
      {"null", std::string("\xf6", 1)},
  };
  auto defaults = open();
  defaults->set("good", "still here");
  // The deepest value allowed. Together with "one-too-deep" it tests the limit from both sides.
  defaults->set("deepest-kept", nested(kMaxStoredDepth, 1));
  defaults->close();
  for (const auto& row : rows) {
    rawExec(path_, "INSERT INTO defaults (key, value) VALUES ('" + std::string(row.key) + "', x'" + hex(row.cbor) + "')");
  }

  log_->clear();
  auto reopened = open();
  EXPECT_EQ(reopened->object("good"), Value("still here"));
  EXPECT_EQ(reopened->object("deepest-kept"), nested(kMaxStoredDepth, 1));
  // Taken after the store is open and read, and before the lookups below, so the one line per row
  // comes from the load.
  const auto lines = log_->lines();
  for (const auto& row : rows) {
    EXPECT_FALSE(reopened->object(row.key)) << row.key;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) {
                              // Both quotes belong to the search: without the first, "deep" would
                              // also match the line for "one-too-deep".
                              return line.find("\"" + std::string(row.key) + "\" is unreadable") != std::string::npos;
                            }),
              1)
        << row.key;
  }
  // The skipped rows are deleted by the store's writer, so the deletions must be on disk before
  // another connection counts.
  ASSERT_TRUE(reopened->synchronize());
  reopened->close();
  // The expected 0 also proves that the table is still there, as rowsFor gives -1 without it.
  for (const auto& row : rows) EXPECT_EQ(rowsFor(path_, row.key), 0) << row.key;
  EXPECT_EQ(rowsFor(path_, "good"), 1);
}

TEST_F(UserDefaultsTest, ADatabaseThatIsALinkIsNeitherFollowedNorUsed) {
  // The link has to be in place before the store opens, so the test makes the directory itself.
  fs::create_directories(dir_ / "prefs");
  dir_.write("elsewhere", "the link's target");
  fs::create_symlink(dir_ / "elsewhere", path_);

  auto result = SqliteUserDefaults::open(path_);
  ASSERT_TRUE(result.problem);
  EXPECT_NE(result.problem->find("symbolic link"), std::string::npos) << *result.problem;
  // The link stays where it is. Unlike a damaged database it is not renamed, and no fresh file
  // takes its place.
  EXPECT_FALSE(result.movedAsideTo);
  EXPECT_FALSE(result.defaults->isPersistent());
  EXPECT_TRUE(result.defaults->set("key", 5));
  EXPECT_EQ(result.defaults->object("key"), Value(5));
  // The value is readable, but false tells the caller that it will not outlast the process.
  EXPECT_FALSE(result.defaults->synchronize());
  result.defaults->close();

  EXPECT_EQ(contentOf(dir_ / "elsewhere"), "the link's target");
  // SQLite would leave these companion files beside the target if it had opened it through the
  // link in write-ahead mode.
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere-wal"));
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere-shm"));
  EXPECT_TRUE(fs::is_symlink(path_));
  const auto lines = log_->lines();
  // One line for the whole life of the store: the set, the synchronize and the close after the
  // open add none that names the file.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.find("UserDefaults.sqlite") != std::string::npos; }),
            1);
}

// The launch record answers its keys, and every key it does not name, while another connection
// keeps the loader from reading; keys read by an earlier launch's hook stay in it.
TEST_F(UserDefaultsTest, KeysKeptForLaunchAreReadableWhileTheDatabaseIsLocked) {
  auto first = open();
  // Names a key for the launch record without reading it or giving it a value.
  first->keepForLaunch("never-set");
  // Keys read between this call and the one with false are recorded. "consent" has no value yet,
  // so it is the key that is remembered, and the value set later goes into the record as well.
  first->noteLaunchReads(true);
  EXPECT_FALSE(first->object("consent"));
  first->noteLaunchReads(false);
  first->set("consent", true);
  // Neither kept nor read, this key is the contrast: its value can only come from the database.
  first->set("other", 1);
  ASSERT_TRUE(first->synchronize());
  first->close();
  // A launch that reads none of them keeps them.
  open()->close();
  // In write-ahead mode a reader would get past the exclusive lock, and the loader would not be
  // held up.
  rawExec(path_, "PRAGMA journal_mode=DELETE");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

  auto defaults = SqliteUserDefaults::start(path_);
  // Polled, because start() may return before the launch record has been read.
  ASSERT_TRUE(runUntil([&] { return defaults->isReadable("consent"); }));
  EXPECT_EQ(defaults->object("consent"), Value(true));
  // Readable does not mean present: the record can answer that a key has no value.
  EXPECT_TRUE(defaults->isReadable("never-set"));
  EXPECT_FALSE(defaults->object("never-set"));
  // Answered at once although it was never kept. "other" is not readable yet, because it has a row
  // whose value is still to be loaded.
  EXPECT_FALSE(defaults->object("not-stored"));
  EXPECT_FALSE(defaults->isReadable("other"));
  EXPECT_FALSE(defaults->isLoaded());

  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  // With the lock gone this read can wait for the loader and get the row.
  EXPECT_EQ(defaults->object("other"), Value(1));
  defaults->close();
}

// The database is the authority: a record left behind by a write made elsewhere (another
// process, an older version) gives way to the rows once they are in, and is written again.
TEST_F(UserDefaultsTest, RowsReplaceWhatAnOlderLaunchRecordSaid) {
  auto first = open();
  first->keepForLaunch("changed");
  first->keepForLaunch("removed");
  first->set("changed", "old");
  first->set("removed", "old");
  ASSERT_TRUE(first->synchronize());
  first->close();
  // Changes the rows but not the launch record, which still says "old" for both keys. The byte
  // 0x63 is the CBOR head of a three-byte text, so the row holds "new".
  rawExec(path_, "UPDATE defaults SET value = x'" + hex("\x63new") + "' WHERE key = 'changed';"
                 "DELETE FROM defaults WHERE key = 'removed'");

  auto second = open();
  EXPECT_EQ(second->object("changed"), Value("new"));
  EXPECT_FALSE(second->object("removed"));
  // The record is rewritten in the background, hence the polling. CBOR keeps text as plain bytes,
  // so "new" can be searched for directly.
  ASSERT_TRUE(runUntil([&] { return contentOf(second->launchRecordPath()).find("new") != std::string::npos; }));
  // Closed before the record is overwritten below, so this store cannot write its own over it.
  second->close();

  // A record that is no record of ours is removed, and the rows answer.
  std::ofstream(path_ + ".launch", std::ios::trunc) << std::string(30000, '\x81');
  log_->clear();
  auto third = open();
  EXPECT_EQ(third->object("changed"), Value("new"));
  EXPECT_TRUE(log_->contains("launch record"));
  third->close();
}

TEST_F(UserDefaultsTest, WithoutAPlaceOnDiskValuesAreKeptInMemoryAndSynchronizeSaysSo) {
  // A regular file in the middle of the path makes creating the directory fail even for root,
  // which a permission bit would not.
  testing::TempDirectory blocked;
  blocked.write("file", "a file where a directory should be");
  auto result = SqliteUserDefaults::open(blocked / "file/UserDefaults.sqlite");
  ASSERT_TRUE(result.problem);
  // There is no database to rename, so a problem without a moved file is the expected pair.
  EXPECT_FALSE(result.movedAsideTo);
  EXPECT_FALSE(result.defaults->isPersistent());
  EXPECT_TRUE(log_->contains("kept in memory only"));

  EXPECT_TRUE(result.defaults->set("key", 5));
  EXPECT_EQ(result.defaults->object("key"), Value(5));
  // The set above succeeded in memory; false here is how the caller learns that nothing is on
  // disk.
  EXPECT_FALSE(result.defaults->synchronize());
}

TEST_F(UserDefaultsTest, WritesAfterCloseStayInMemoryOnly) {
  auto defaults = open();
  defaults->set("kept", 1);
  defaults->close();
  // Still accepted and readable from this store, but no writer is left to store it.
  defaults->set("late", 2);
  EXPECT_EQ(defaults->object("late"), Value(2));
  EXPECT_FALSE(defaults->synchronize());
  // A new store on the same path reads only the file, where "late" never arrived and "kept" did.
  EXPECT_FALSE(open()->object("late"));
  EXPECT_EQ(open()->object("kept"), Value(1));
}

}  // namespace
}  // namespace zorvan::platform
