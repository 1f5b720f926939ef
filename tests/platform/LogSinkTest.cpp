#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <thread>

#include "platform/log/LogSink.h"

namespace zorvan::platform {
namespace {

// Everything written to the pipe until its last writer closes it.
std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(SystemLogSinkTest, TheCallerOnlyQueuesTheWriterWritesWholeLinesInOrderAndCountsWhatItDropped) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  // A small pipe that nobody reads yet: the writer soon blocks on it, the caller must not.
  ::fcntl(pipeEnds[1], F_SETPIPE_SZ, 4096);
  constexpr int kLines = 200;
  const std::string padding(2000, '.');
  std::uint64_t dropped = 0;
  {
    SystemLogSink sink(SystemLogSink::Options{pipeEnds[1], false, 8});
    for (int i = 0; i < kLines; ++i) sink.write(LogLevel::info, "line " + std::to_string(i) + " " + padding);
    dropped = sink.droppedCount();
    EXPECT_GT(dropped, 0u);
    std::string text;
    std::thread reader([&] { text = readAll(pipeEnds[0]); });
    EXPECT_TRUE(sink.flush(std::chrono::seconds(30)));
    sink.write(LogLevel::error, "after the flush");
    EXPECT_TRUE(sink.flush(std::chrono::seconds(30)));
    ::close(pipeEnds[1]);
    reader.join();

    const auto lines = linesOf(text);
    ASSERT_GE(lines.size(), 2u);
    int previous = -1;
    std::size_t kept = 0;
    std::uint64_t reported = 0;
    const std::string dropReport = "Zorvan error: ";
    for (const auto& line : lines) {
      if (line.rfind(dropReport, 0) == 0) {
        EXPECT_NE(line.find(" log lines were dropped: they came faster than they could be written"), std::string::npos);
        reported += std::stoull(line.substr(dropReport.size()));
        continue;
      }
      if (line.rfind("line ", 0) != 0) continue;
      const int number = std::stoi(line.substr(5));
      EXPECT_GT(number, previous) << "out of order";
      EXPECT_EQ(line, "line " + std::to_string(number) + " " + padding) << "not whole";
      previous = number;
      ++kept;
    }
    EXPECT_EQ(kept + dropped, static_cast<std::size_t>(kLines));
    EXPECT_EQ(reported, dropped);
    EXPECT_EQ(lines.back(), "after the flush");
  }
  ::close(pipeEnds[0]);
}

// The writer lets lines gather between its rounds (made an hour here), yet a flush, a half-full
// queue and the sink's end each get the lines out at once, whole and in order.
TEST(SystemLogSinkTest, GatheredLinesGoOutAtAFlushAtHalfFullAndAtTheEnd) {
  const auto lines = [](int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
  };
  // Reads `size` bytes, or what came before nothing more did for 30 seconds.
  const auto readExactly = [](int fd, std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t got = 0; got < size;) {
      pollfd readable{fd, POLLIN, 0};
      if (::poll(&readable, 1, 30'000) != 1) return text.substr(0, got);
      const ssize_t n = ::read(fd, text.data() + got, size - got);
      if (n <= 0) return text.substr(0, got);
      got += static_cast<std::size_t>(n);
    }
    return text;
  };
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  std::string atTheEnd;
  {
    SystemLogSink::Options options{pipeEnds[1], false, 8};
    options.gather = std::chrono::hours(1);
    SystemLogSink sink(options);
    // A first line after a quiet spell, then two more: a flush writes all three.
    for (int i = 0; i < 3; ++i) sink.write(LogLevel::info, "line " + std::to_string(i));
    EXPECT_TRUE(sink.flush(std::chrono::seconds(30)));
    EXPECT_EQ(readExactly(pipeEnds[0], lines(0, 3).size()), lines(0, 3));
    // Half the queue's room: written without a flush.
    for (int i = 3; i < 7; ++i) sink.write(LogLevel::info, "line " + std::to_string(i));
    EXPECT_EQ(readExactly(pipeEnds[0], lines(3, 7).size()), lines(3, 7));
    // Fewer than that, then the sink ends.
    for (int i = 7; i < 9; ++i) sink.write(LogLevel::info, "line " + std::to_string(i));
  }
  ::close(pipeEnds[1]);
  EXPECT_EQ(readAll(pipeEnds[0]), lines(7, 9));
  ::close(pipeEnds[0]);
}

}  // namespace
}  // namespace zorvan::platform
