#include "platform/log/LogSink.h"

#include <syslog.h>
#include <unistd.h>

#include "platform/files/FileSystem.h"
#include "platform/runtime/ProcessInstance.h"

namespace zorvan::platform {

void SystemLogSink::write(LogLevel level, std::string_view line) {
  std::string text(line);
  syslog(level == LogLevel::error ? LOG_ERR : LOG_INFO, "%s", text.c_str());
  text.push_back('\n');
  // One write per line keeps lines whole when several threads log at once.
  writeAll(STDERR_FILENO, text);
}

void CaptureLogSink::write(LogLevel level, std::string_view line) {
  {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  }
  if (next_) next_->write(level, line);
}

std::vector<std::string> CaptureLogSink::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

bool CaptureLogSink::contains(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  for (const auto& l : lines_) {
    if (l.find(fragment) != std::string::npos) return true;
  }
  return false;
}

void CaptureLogSink::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

namespace {
ProcessInstance<LogSink>& installed() {
  static auto* instance = new ProcessInstance<LogSink>([] { return std::make_shared<SystemLogSink>(); });
  return *instance;
}
}  // namespace

std::shared_ptr<LogSink> logSink() { return installed().get(); }

void setLogSink(std::shared_ptr<LogSink> sink) { installed().set(std::move(sink)); }

}  // namespace zorvan::platform
