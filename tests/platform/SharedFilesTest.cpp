#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/files/FileFaults.h"
#include "platform/files/FileLock.h"
#include "platform/files/LockedJsonFile.h"
#include "platform/runtime/ProcessPresence.h"
#include "support/TempDirectory.h"

namespace zorvan::platform {
namespace {

using testing::TempDirectory;

// Each thread holds a descriptor of its own, as another process would: flock() tells them apart.
TEST(SharedFilesTest, ConcurrentReadModifyWritesLoseNoChange) {
  TempDirectory dir;
  const std::string path = dir / "shared/counts.json";
  constexpr int kWriters = 4;
  constexpr int kEach = 10;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      LockedJsonFile file(path, 1 << 16, std::chrono::seconds(10));
      for (int i = 0; i < kEach; ++i) {
        ASSERT_EQ(file.update([&](Value& content) {
                    content["total"] = content.value("total", 0) + 1;
                    content["writer" + std::to_string(w)] = i + 1;
                    return true;
                  }),
                  LockedJsonFile::Outcome::written);
      }
    });
  }
  for (auto& t : writers) t.join();
  auto content = LockedJsonFile(path, 1 << 16, std::chrono::seconds(1)).read();
  ASSERT_TRUE(content);
  EXPECT_EQ((*content)["total"], kWriters * kEach);
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ((*content)["writer" + std::to_string(w)], kEach);
}

TEST(SharedFilesTest, AHeldLockOrAnUnreadableFileIsReportedAndNothingIsLostToIt) {
  TempDirectory dir;
  const std::string path = dir / "records.json";
  LockedJsonFile file(path, 64, std::chrono::milliseconds(50));
  {
    auto held = FileLock::acquire(path + ".lock", std::chrono::seconds(1));
    ASSERT_TRUE(held);
    bool ran = false;
    std::string error;
    EXPECT_EQ(file.update(
                  [&](Value&) {
                    ran = true;
                    return true;
                  },
                  &error),
              LockedJsonFile::Outcome::lockHeld);
    EXPECT_FALSE(ran);
    EXPECT_NE(error.find("held by another process"), std::string::npos) << error;
    EXPECT_FALSE(file.read());
  }
  // Let go: the next change goes through.
  EXPECT_EQ(file.update([](Value& c) { return (c["a"] = 1), true; }), LockedJsonFile::Outcome::written);
  EXPECT_EQ(file.update([](Value&) { return false; }), LockedJsonFile::Outcome::unchanged);

  const struct {
    const char* name;
    std::string content;
  } unreadable[] = {{"not JSON", "{\"a\": [1,"}, {"not an object", "[1,2]"}, {"too large", std::string(100, ' ') + "{}"}};
  // Each copy set aside keeps a name of its own: none overwrites an earlier one.
  const char* asides[] = {".unreadable", ".unreadable-2", ".unreadable-3"};
  for (std::size_t i = 0; i < std::size(unreadable); ++i) {
    SCOPED_TRACE(unreadable[i].name);
    std::ofstream(path, std::ios::trunc) << unreadable[i].content;
    std::string error;
    EXPECT_EQ(file.update([](Value& c) { return (c["b"] = 2), true; }, &error), LockedJsonFile::Outcome::written);
    EXPECT_NE(error.find("set aside as " + path + asides[i]), std::string::npos) << error;
    EXPECT_EQ(*file.read(), (Value{{"b", 2}}));
  }
  for (std::size_t i = 0; i < std::size(unreadable); ++i) {
    std::ifstream kept(path + asides[i]);
    std::stringstream text;
    text << kept.rdbuf();
    EXPECT_EQ(text.str(), unreadable[i].content) << asides[i];
  }
  // A change that would outgrow the bound is not written.
  EXPECT_EQ(file.update([](Value& c) { return (c["c"] = std::string(100, 'x')), true; }), LockedJsonFile::Outcome::failed);
  EXPECT_EQ(*file.read(), (Value{{"b", 2}}));
}

// A file that cannot be opened for a passing reason is no proof that its content is not ours: it is
// left where it is, the change fails for now, and goes through once the cause has passed.
TEST(SharedFilesTest, AFileThatCannotBeOpenedForNowIsNeverSetAside) {
  TempDirectory dir;
  const std::string path = dir / "records.json";
  LockedJsonFile file(path, 1 << 10, std::chrono::milliseconds(50));
  ASSERT_EQ(file.update([](Value& c) { return (c["kept"] = 1), true; }), LockedJsonFile::Outcome::written);
  for (int cause : {EMFILE, ENFILE, EIO, EINTR, ENOMEM, EAGAIN}) {
    SCOPED_TRACE(cause);
    setFileFault([&](FileOperation operation, const std::string& p) {
      return operation == FileOperation::read && p == path ? cause : 0;
    });
    std::string error;
    bool ran = false;
    EXPECT_EQ(file.update([&](Value& c) { return (ran = true), (c["lost"] = 1), true; }, &error),
              LockedJsonFile::Outcome::failed);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(file.read());
    EXPECT_NE(error.find("tried again later"), std::string::npos) << error;
    setFileFault(nullptr);
    EXPECT_FALSE(std::filesystem::exists(path + ".unreadable"));
    EXPECT_EQ(*file.read(), (Value{{"kept", 1}}));
  }
}

TEST(SharedFilesTest, APresenceIsAliveExactlyWhileItsHolderIs) {
  TempDirectory dir;
  const std::string folder = dir / "processes";
  auto one = ProcessPresence::enter(folder);
  auto other = ProcessPresence::enter(folder);
  ASSERT_TRUE(one && other);
  EXPECT_NE(one->token(), other->token());
  EXPECT_TRUE(one->isAlive(one->token()));
  EXPECT_TRUE(one->isAlive(other->token()));
  const std::string gone = other->token();
  other.reset();
  EXPECT_FALSE(one->isAlive(gone));
  EXPECT_FALSE(std::filesystem::exists(folder + "/" + gone));

  // A token left by a process that ended without removing its file: its lock went with it.
  const std::string leftover = std::string(32, 'a');
  std::ofstream(folder + "/" + leftover) << "";
  EXPECT_FALSE(one->isAlive(leftover));
  EXPECT_FALSE(std::filesystem::exists(folder + "/" + leftover));
  // Tokens that name no file of the folder are never followed.
  for (const std::string& token : {std::string(), "../processes/" + one->token(), std::string(32, 'G'), one->token() + "0"}) {
    EXPECT_FALSE(one->isAlive(token)) << token;
  }
}

}  // namespace
}  // namespace zorvan::platform
