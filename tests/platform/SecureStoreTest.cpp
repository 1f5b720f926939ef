#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>

#include "platform/files/FileSystem.h"
#include "platform/secure/FakeSecureStore.h"
#include "platform/secure/FileSecureStore.h"
#include "support/ChildProcess.h"
#include "support/RuntimeFixture.h"
#include "support/TempDirectory.h"
#include "support/TestApplication.h"

namespace zorvan::platform {
namespace {

namespace fs = std::filesystem;

mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

class SecureStoreTest : public testing::RuntimeFixture {
 protected:
  testing::TempDirectory dir_;
  std::string storeDir_ = dir_ / "data/secure";
};

// Holds the store's loader back, so that the test acts while the load is under way.
class HeldLoad {
 public:
  // For the store's constructor: the loader waits in it until release().
  std::function<void()> hook() {
    return [state = state_] {
      state->reached.set_value();
      state->go.get_future().wait();
    };
  }
  ~HeldLoad() { release(); }
  // Returns once the loader has reached the hold; the load then goes on.
  void release() {
    if (released_) return;
    released_ = true;
    state_->reached.get_future().wait();
    state_->go.set_value();
  }

 private:
  struct State {
    std::promise<void> reached;
    std::promise<void> go;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  bool released_ = false;
};

TEST_F(SecureStoreTest, AReadBeforeTheLoadEndsWaitsForTheStoredEntry) {
  dir_.write("data/secure/session_token", "stored");
  HeldLoad held;
  FileSecureStore store(storeDir_, held.hook());
  auto reader = std::async(std::launch::async, [&] { return store.read("session_token"); });
  // Held: never "no entry" (signed out) while the disk has not been read.
  EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  EXPECT_FALSE(store.isLoaded());
  held.release();
  EXPECT_EQ(reader.get(), "stored");
  EXPECT_FALSE(store.read("never-written"));
}

TEST_F(SecureStoreTest, AChangeMadeDuringTheLoadIsNeitherLostNorOverwrittenByIt) {
  dir_.write("data/secure/session_token", "old");
  dir_.write("data/secure/removed", "old");
  HeldLoad held;
  FileSecureStore store(storeDir_, held.hook());
  store.write("session_token", "new");
  store.remove("removed");
  // Answered at once, without waiting for the load.
  EXPECT_EQ(store.read("session_token"), "new");
  EXPECT_FALSE(store.read("removed"));
  held.release();
  store.synchronize();
  EXPECT_TRUE(store.isLoaded());
  EXPECT_EQ(store.read("session_token"), "new");
  EXPECT_FALSE(store.read("removed"));
  FileSecureStore later(storeDir_);
  EXPECT_EQ(later.read("session_token"), "new");
  EXPECT_FALSE(later.read("removed"));
}

TEST_F(SecureStoreTest, AnEntryIsAPrivateFileThatAnotherProcessReadsBack) {
  std::atomic<int> outcomes{0};
  {
    FileSecureStore store(storeDir_);
    store.write("session_token", "first", [&](bool stored) { outcomes += stored ? 1 : 100; });
    store.write("session_token", "second", [&](bool stored) { outcomes += stored ? 1 : 100; });
    EXPECT_EQ(store.read("session_token"), "second");  // answered before the disk is written
    store.synchronize();
  }
  EXPECT_EQ(outcomes, 2);
  EXPECT_EQ(modeOf(storeDir_), 0700u);
  EXPECT_EQ(modeOf(storeDir_ + "/session_token"), 0600u);
  // Only the entry is left: no temporary file survives the replacement.
  EXPECT_EQ(std::distance(fs::directory_iterator(storeDir_), fs::directory_iterator()), 1);

  FileSecureStore later(storeDir_);
  EXPECT_EQ(later.read("session_token"), "second");
  EXPECT_FALSE(later.read("other"));
}

TEST_F(SecureStoreTest, RemovalDeletesTheFileAndAMissingEntryCountsAsRemoved) {
  FileSecureStore store(storeDir_);
  store.write("entry", "secret");
  std::atomic<int> removed{0};
  store.remove("entry", [&](bool stored) { removed += stored; });
  store.remove("never-written", [&](bool stored) { removed += stored; });
  EXPECT_FALSE(store.read("entry"));
  store.synchronize();
  EXPECT_EQ(removed, 2);
  EXPECT_FALSE(fs::exists(storeDir_ + "/entry"));
  EXPECT_FALSE(FileSecureStore(storeDir_).read("entry"));
}

TEST_F(SecureStoreTest, AWriteThatCannotReachTheDiskReportsFailure) {
  dir_.write("data", "a file where the data directory should be");
  FileSecureStore store(storeDir_);
  std::atomic<int> failures{0};
  store.write("entry", "secret", [&](bool stored) { failures += stored ? 0 : 1; });
  store.synchronize();
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(log_->contains("Zorvan error: secure store:"));
  EXPECT_FALSE(log_->contains("secret"));
}

TEST_F(SecureStoreTest, NamesThatCouldLeaveTheDirectoryAreRefused) {
  FileSecureStore store(storeDir_);
  for (const std::string& name : std::vector<std::string>{"", "../escape", "a/b", ".hidden", std::string("nul\0x", 5)}) {
    bool reported = true;
    store.write(name, "value", [&](bool stored) { reported = stored; });
    EXPECT_FALSE(reported) << name;
    EXPECT_FALSE(store.read(name)) << name;
  }
  store.synchronize();
  EXPECT_FALSE(fs::exists(dir_ / "data/escape"));
}

std::vector<std::string> namesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The game killed while it stores its token, again and again: what a kill leaves behind is gone
// once the store opens again, before anything reads the folder, and the token is a whole one.
TEST_F(SecureStoreTest, KillsDuringTokenWritesLeaveNoTemporaryFileWithTheToken) {
  testing::TestApplication app(Value{{"CFBundleIdentifier", "com.example.kills"}});
  const std::string secure = app.dataHome() + "/zorvan/com.example.kills/secure";
  constexpr int kKills = 24;
  std::size_t leftAtKill = 0;
  for (int i = 0; i < kKills; ++i) {
    // Spread over the write cycle: the temporary being written, flushed, renamed.
    const auto delay = std::to_string(200 + (i * 397) % 4000);
    auto child = testing::runChild({"token-writes", delay},
                                   {{"ZORVAN_APP_DIR", app.applicationDirectory()}, {"XDG_DATA_HOME", app.dataHome()}});
    ASSERT_EQ(child.signal, SIGKILL) << child.output;
    for (const auto& name : namesIn(secure)) leftAtKill += name != "session_token";
  }
  RecordProperty("temporaries_left_at_kills", static_cast<int>(leftAtKill));

  FileSecureStore reopened(secure);
  auto token = reopened.read("session_token");
  ASSERT_TRUE(token);
  EXPECT_EQ(token->rfind("token-", 0), 0u) << *token;
  EXPECT_EQ(namesIn(secure), std::vector<std::string>{"session_token"});
}

TEST_F(SecureStoreTest, OpeningSweepsTemporariesOfDeadWritersButNotOfALiveOne) {
  fs::create_directories(storeDir_);
  dir_.write("data/secure/session_token", "stored");
  // Left by a killed writer: this version's and an earlier version's ("<entry>.XXXXXX").
  dir_.write("data/secure/.session_token.tmp-a1B2c3", "token-killed");
  dir_.write("data/secure/session_token.Zx81Qa", "token-old-version");
  // Another process over the same folder is writing this one right now: it holds it locked.
  const std::string live = dir_.write("data/secure/.session_token.tmp-LIVE01", "token-being-written");
  const int held = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  {
    FileSecureStore store(storeDir_);
    EXPECT_EQ(store.read("session_token"), "stored");
    EXPECT_FALSE(store.read("session_token.Zx81Qa"));  // never an entry
    EXPECT_EQ(namesIn(storeDir_), (std::vector<std::string>{".session_token.tmp-LIVE01", "session_token"}));
  }
  ::close(held);  // that writer died without renaming it
  FileSecureStore later(storeDir_);
  EXPECT_EQ(later.read("session_token"), "stored");
  EXPECT_EQ(namesIn(storeDir_), std::vector<std::string>{"session_token"});
  EXPECT_TRUE(log_->contains("removed 1 temporary files"));
}

TEST(FileSystemTest, ReplacementLeavesOnlyTheFileAndTemporaryNamesAreRecognised) {
  testing::TempDirectory dir;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(replaceFileAtomically(dir / "entry", "content " + std::to_string(i)));
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"entry"});
  EXPECT_EQ(modeOf(dir / "entry"), 0600u);
  for (const char* name : {".entry.tmp-a1B2c3", ".x.tmp-000000"}) EXPECT_TRUE(isTemporaryFileName(name)) << name;
  for (const char* name : {"entry", "entry.tmp-a1B2c3", ".entry.tmp-a1B2c", ".entry.tmp-a1B2c$", ".tmp-a1B2c3", ".entry"}) {
    EXPECT_FALSE(isTemporaryFileName(name)) << name;
  }
}

TEST_F(SecureStoreTest, TheFakeCanBeToldToFail) {
  FakeSecureStore store;
  bool reported = false;
  store.write("entry", "one", [&](bool stored) { reported = stored; });
  EXPECT_TRUE(reported);
  store.setFailWrites(true);
  store.write("entry", "two", [&](bool stored) { reported = stored; });
  EXPECT_FALSE(reported);
  EXPECT_EQ(store.read("entry"), "one");
  EXPECT_EQ(store.operations(), (std::vector<std::string>{"write entry", "write entry", "read entry"}));
}

}  // namespace
}  // namespace zorvan::platform
