#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/runtime/LibraryThread.h"
#include "platform/runtime/ProcessExit.h"

namespace zorvan::platform {

enum class LogLevel { info, error };

// Where the library's log lines go: the system log and standard error on Linux, a capture in tests.
class LogSink {
 public:
  virtual ~LogSink() = default;
  // The line is written as it stands; it is never read as a format.
  virtual void write(LogLevel level, std::string_view line) = 0;
  // Waits, at most the timeout, until the lines written before the call are out; false when they
  // are not. Sinks that write at once answer true.
  virtual bool flush(std::chrono::milliseconds) { return true; }
};

// Standard error (which log capture may redirect into a file) and syslog, written by one thread of
// its own: the caller only queues the line, so no system call is made on the caller's thread. The
// queue is bounded; a line that finds it full is dropped and counted, and the count is written
// once the writer catches up. Each line reaches the file descriptor in one write, whole.
// A caller wakes the writer only when it sleeps for want of lines, or when the queue is half full:
// once woken, the writer lets lines gather for `gather` between its rounds and goes back to that
// sleep after a round that found none, so a steady stream of lines costs its callers no wake.
class SystemLogSink final : public LogSink {
 public:
  struct Options {
    int fd = 2;  // standard error
    bool systemLog = true;
    std::size_t capacity = 4096;  // lines waiting to be written
    std::chrono::milliseconds gather{10};  // the longest a line waits for the writer's next round
  };

  SystemLogSink();
  explicit SystemLogSink(Options options);
  // Writes what is queued, then ends the writer. At the process's exit the writer ends last of the
  // library's threads, and lines written after it are written at once by their caller.
  ~SystemLogSink() override;
  SystemLogSink(const SystemLogSink&) = delete;
  SystemLogSink& operator=(const SystemLogSink&) = delete;

  void write(LogLevel level, std::string_view line) override;
  bool flush(std::chrono::milliseconds timeout) override;
  // Lines dropped so far because the queue was full.
  std::uint64_t droppedCount() const;

 private:
  void work();
  void writeLine(LogLevel level, std::string text) const;
  void stopUntil(ExitDeadline deadline, bool direct);
  std::size_t halfFull() const;

  const Options options_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;     // the writer: lines or stop
  std::condition_variable written_;  // flush(): a batch is out
  std::deque<std::pair<LogLevel, std::string>> queue_;
  std::uint64_t queued_ = 0;
  std::uint64_t done_ = 0;
  std::uint64_t flushTo_ = 0;  // flush() waits for the lines queued up to here
  std::uint64_t dropped_ = 0;
  std::uint64_t droppedReported_ = 0;
  bool writerAsleep_ = false;  // until the next line; between rounds it is not
  bool stopping_ = false;
  bool direct_ = false;  // the writer has ended at the process's exit
  LibraryThread writer_;
  ExitRegistration atExit_;
};

// Keeps every line in memory (tests), optionally passing them on.
class CaptureLogSink final : public LogSink {
 public:
  explicit CaptureLogSink(std::shared_ptr<LogSink> next = nullptr) : next_(std::move(next)) {}
  void write(LogLevel level, std::string_view line) override;
  bool flush(std::chrono::milliseconds timeout) override { return !next_ || next_->flush(timeout); }
  std::vector<std::string> lines() const;
  bool contains(std::string_view fragment) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::shared_ptr<LogSink> next_;
};

// The process's sink. Every line written to it has its secrets left out first
// (platform/secrets/SecretMasking.h), whichever sink setLogSink installed.
std::shared_ptr<LogSink> logSink();
void setLogSink(std::shared_ptr<LogSink> sink);
// Flushes the installed sink, waiting at most the timeout (the game's exit and termination hooks;
// also run at normal process exit).
bool flushLogs(std::chrono::milliseconds timeout = std::chrono::milliseconds(500));

}  // namespace zorvan::platform
