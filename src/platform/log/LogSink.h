#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::platform {

enum class LogLevel { info, error };

// Where the library's log lines go: the system log and standard error on Linux, a capture in tests.
class LogSink {
 public:
  virtual ~LogSink() = default;
  // The line is written as it stands; it is never read as a format.
  virtual void write(LogLevel level, std::string_view line) = 0;
};

// Standard error (which log capture may redirect into a file) and syslog.
class SystemLogSink final : public LogSink {
 public:
  void write(LogLevel level, std::string_view line) override;
};

// Keeps every line in memory (tests), optionally passing them on.
class CaptureLogSink final : public LogSink {
 public:
  explicit CaptureLogSink(std::shared_ptr<LogSink> next = nullptr) : next_(std::move(next)) {}
  void write(LogLevel level, std::string_view line) override;
  std::vector<std::string> lines() const;
  bool contains(std::string_view fragment) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::shared_ptr<LogSink> next_;
};

std::shared_ptr<LogSink> logSink();
void setLogSink(std::shared_ptr<LogSink> sink);

}  // namespace zorvan::platform
