#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/capture/StandardStreamCapture.h"
#include "support/Gate.h"
#include "support/TempDirectory.h"

namespace zorvan::platform {
namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The file's content once it is `expected`, or whatever it holds after a generous wait.
std::string eventually(const std::string& path, const std::string& expected) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string text = readFile(path);
  while (text != expected && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    text = readFile(path);
  }
  return text;
}

void raw(int fd, const std::string& text) { (void)!::write(fd, text.data(), text.size()); }

// The test's own standard error in a file for the test's length, so that what the capture hands
// back can be read; the real one comes back at the end. No assertion may run while it is away.
class StandardStreamCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fflush(stderr);
    savedErr_ = ::dup(STDERR_FILENO);
    const int fd = ::open(formerErr().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  void TearDown() override {
    StandardStreamCapture::stop();
    std::fflush(stderr);
    ::dup2(savedErr_, STDERR_FILENO);
    ::close(savedErr_);
  }
  std::string formerErr() const { return scratch_ / "former-stderr"; }

  testing::TempDirectory scratch_;
  int savedErr_ = -1;
};

TEST_F(StandardStreamCaptureTest, LinesWrittenWhileTheFileIsMadeReachItFirstAndInOrder) {
  const std::string path = scratch_ / "captured.log";
  testing::Gate making;
  int opened = -2;
  const int started = StandardStreamCapture::start(
      path,
      [&] {
        making.pass();
        return StandardStreamCapture::createFile(path, "header\n");
      },
      [&](int error) { opened = error; });
  making.waitEntered();
  std::fprintf(stderr, "one\n");
  std::printf("two\n");
  std::fflush(stdout);  // the test's stdout was written before, so its buffering may not have changed
  raw(STDOUT_FILENO, "three\n");
  raw(STDERR_FILENO, "four\n");
  making.open();
  const bool direct = StandardStreamCapture::waitUntilDirect(std::chrono::seconds(60));
  std::fprintf(stderr, "five\n");
  raw(STDOUT_FILENO, "six\n");
  StandardStreamCapture::stop();
  std::printf("after the capture\n");
  std::fflush(stdout);

  EXPECT_EQ(started, 0);
  EXPECT_TRUE(direct);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(readFile(path), "header\none\ntwo\nthree\nfour\nfive\nsix\n");
  EXPECT_FALSE(StandardStreamCapture::active());
  EXPECT_EQ(readFile(formerErr()), "");
}

TEST_F(StandardStreamCaptureTest, StoppedWhileTheFileIsMadeStillWritesWhatItHeld) {
  const std::string path = scratch_ / "captured.log";
  testing::Gate making;
  ASSERT_EQ(StandardStreamCapture::start(
                path,
                [&] {
                  making.pass();
                  return StandardStreamCapture::createFile(path, "header\n");
                },
                nullptr),
            0);
  making.waitEntered();
  std::fprintf(stderr, "held\n");
  // stop() waits for the held line, which waits for the file: open the gate from elsewhere.
  std::thread opener([&] { making.open(); });
  StandardStreamCapture::stop();
  opener.join();
  std::fprintf(stderr, "back\n");

  EXPECT_EQ(eventually(path, "header\nheld\n"), "header\nheld\n");
  EXPECT_EQ(readFile(formerErr()), "back\n");
}

TEST_F(StandardStreamCaptureTest, AFileThatCannotBeMadeHandsTheLinesBackToTheFormerStream) {
  testing::Gate making;
  int opened = 0;
  ASSERT_EQ(StandardStreamCapture::start(
                scratch_ / "never.log",
                [&] {
                  making.pass();
                  return ENOTDIR;
                },
                [&](int error) { opened = error; }),
            0);
  making.waitEntered();
  std::fprintf(stderr, "held\n");
  making.open();
  const bool settled = StandardStreamCapture::waitUntilDirect(std::chrono::seconds(60));
  std::fprintf(stderr, "after\n");

  EXPECT_TRUE(settled);
  EXPECT_EQ(opened, ENOTDIR);
  EXPECT_FALSE(StandardStreamCapture::active());
  EXPECT_EQ(readFile(formerErr()), "held\nafter\n");
}

}  // namespace
}  // namespace zorvan::platform
