#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>

#include "platform/files/FileSystem.h"
#include "platform/files/RegularFile.h"
#include "support/TempDirectory.h"

namespace zorvan::platform {
namespace {

using testing::TempDirectory;

// Reads the path on a thread of its own; a read stuck on a FIFO is let go by a writer after a
// generous bound, so that a fault ends the case instead of hanging it.
struct Read {
  std::optional<std::string> content;
  std::string error;
  bool waited = false;
};
Read readWithoutHanging(const std::string& path, std::size_t maxBytes, Links links = Links::refuse) {
  auto reading = std::async(std::launch::async, [=] {
    Read r;
    r.content = readRegularFile(path, maxBytes, &r.error, links);
    return r;
  });
  bool waited = false;
  if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    waited = true;
    ::close(::open(path.c_str(), O_RDWR | O_NONBLOCK));
  }
  Read r = reading.get();
  r.waited = waited;
  return r;
}

TEST(RegularFileTest, OnlyARegularFileOfBoundedSizeIsRead) {
  TempDirectory dir;
  const std::string file = dir.write("file", "twelve bytes");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directories(dir / "folder");
  std::filesystem::create_symlink(file, dir / "link");
  std::filesystem::create_symlink(dir / "fifo", dir / "link-to-fifo");

  const struct {
    const char* name;
    std::string path;
    std::size_t maxBytes;
    Links links;
    std::optional<std::string> content;
    bool error;  // a reason is given (a missing file has none)
  } cases[] = {
      {"regular", file, 12, Links::refuse, "twelve bytes", false},
      {"one byte over the bound", file, 11, Links::refuse, std::nullopt, true},
      {"missing", dir / "none", 12, Links::refuse, std::nullopt, false},
      {"FIFO", dir / "fifo", 12, Links::refuse, std::nullopt, true},
      {"folder", dir / "folder", 12, Links::refuse, std::nullopt, true},
      {"character device", "/dev/zero", 12, Links::follow, std::nullopt, true},
      {"link, refused", dir / "link", 12, Links::refuse, std::nullopt, true},
      {"link, followed", dir / "link", 12, Links::follow, "twelve bytes", false},
      {"link to a FIFO, followed", dir / "link-to-fifo", 12, Links::follow, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = readWithoutHanging(c.path, c.maxBytes, c.links);
    EXPECT_FALSE(read.waited) << "the read waited for a writer";
    EXPECT_EQ(read.content, c.content);
    EXPECT_EQ(!read.error.empty(), c.error) << read.error;
  }
}

TEST(RegularFileTest, AFileThatGrowsAfterItWasOpenedIsStillBounded) {
  TempDirectory dir;
  const std::string path = dir.write("growing", "1234");
  auto file = RegularFile::open(path, 8);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size(), 4u);
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "56789", 5), 5);
    ::close(fd);
  }
  // The opened file reads what is there now, up to the count asked for; readRegularFile
  // refuses a file that outgrew its bound between the check and the read.
  EXPECT_EQ(file->read(100), "123456789");
  std::string error;
  EXPECT_EQ(readRegularFile(path, 8, &error), std::nullopt);
  EXPECT_NE(error.find("larger than 8 bytes"), std::string::npos) << error;

  int errorNumber = 0;
  EXPECT_FALSE(RegularFile::open(dir / "none", 8, nullptr, Links::refuse, &errorNumber));
  EXPECT_EQ(errorNumber, ENOENT);
  EXPECT_FALSE(RegularFile::open(path, 8, nullptr, Links::refuse, &errorNumber));
  EXPECT_EQ(errorNumber, EFBIG);
}

}  // namespace
}  // namespace zorvan::platform
