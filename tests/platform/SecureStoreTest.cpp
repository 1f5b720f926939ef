#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>

#include "platform/secure/FakeSecureStore.h"
#include "platform/secure/FileSecureStore.h"
#include "support/RuntimeFixture.h"
#include "support/TempDirectory.h"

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
