#include "platform/log/LogSink.h"

#include <syslog.h>

#include <algorithm>
#include <cstdlib>

#include "platform/files/FileSystem.h"
#include "platform/runtime/ProcessInstance.h"
#include "platform/secrets/SecretMasking.h"

namespace zorvan::platform {

SystemLogSink::SystemLogSink() : SystemLogSink(Options{}) {}

SystemLogSink::SystemLogSink(Options options)
    : options_(options),
      atExit_(onProcessExit(ExitStage::logs, [this](ExitDeadline deadline) { stopUntil(deadline, true); })) {}

SystemLogSink::~SystemLogSink() {
  atExit_.release();
  stopUntil(ExitDeadline::max(), false);
}

void SystemLogSink::stopUntil(ExitDeadline deadline, bool direct) {
  LibraryThread writer;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    writer = std::move(writer_);
  }
  wake_.notify_all();
  const bool ended = writer.joinUntil(deadline);
  std::lock_guard lock(mutex_);
  direct_ = direct && ended;
}

void SystemLogSink::write(LogLevel level, std::string_view line) {
  bool wake = false;
  {
    std::unique_lock lock(mutex_);
    if (stopping_) {
      if (!direct_) return;
      lock.unlock();
      writeLine(level, std::string(line));
      return;
    }
    if (queue_.size() >= options_.capacity) {
      ++dropped_;
      return;
    }
    queue_.emplace_back(level, std::string(line));
    ++queued_;
    // The thread starts with the first line, so a sink that is never used costs nothing.
    if (!writer_.joinable()) writer_ = LibraryThread("zorvan.log", [this] { work(); });
    wake = writerAsleep_ || queue_.size() == halfFull();
  }
  if (wake) wake_.notify_one();
}

bool SystemLogSink::flush(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  const std::uint64_t target = queued_;
  if (done_ >= target) return true;
  // The writer may be letting lines gather: it writes these at once.
  flushTo_ = std::max(flushTo_, target);
  wake_.notify_one();
  return written_.wait_for(lock, timeout, [&] { return done_ >= target; });
}

std::uint64_t SystemLogSink::droppedCount() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

std::size_t SystemLogSink::halfFull() const { return std::max<std::size_t>(1, options_.capacity / 2); }

void SystemLogSink::writeLine(LogLevel level, std::string text) const {
  if (options_.systemLog) syslog(level == LogLevel::error ? LOG_ERR : LOG_INFO, "%s", text.c_str());
  text.push_back('\n');
  // One write per line keeps lines whole beside other writers of the same descriptor.
  writeAll(options_.fd, text);
}

void SystemLogSink::work() {
  std::unique_lock lock(mutex_);
  bool wrote = false;  // the last round found lines: more are likely, so gather them
  for (;;) {
    const auto urgent = [&] { return stopping_ || flushTo_ > done_ || queue_.size() >= halfFull(); };
    if (!wrote) {
      writerAsleep_ = true;
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      writerAsleep_ = false;
    }
    // Lines that follow the last round's (or a quiet spell's first) go out in the same round.
    wake_.wait_for(lock, options_.gather, urgent);
    wrote = !queue_.empty();
    if (!wrote) {
      if (stopping_) return;  // everything is written
      continue;
    }
    std::deque<std::pair<LogLevel, std::string>> batch;
    batch.swap(queue_);
    const std::uint64_t upTo = queued_;
    const std::uint64_t dropped = dropped_ - droppedReported_;
    droppedReported_ = dropped_;
    lock.unlock();
    if (dropped > 0) {
      batch.emplace_back(LogLevel::error, "Zorvan error: " + std::to_string(dropped) +
                                              " log lines were dropped: they came faster than they could be written");
    }
    for (auto& [level, text] : batch) writeLine(level, std::move(text));
    batch.clear();
    lock.lock();
    done_ = upTo;
    written_.notify_all();
  }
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

// The door every line of the library passes, whichever sink is installed behind it: secrets are
// left out (SecretMasking.h) before any sink, file or system log sees the line.
class MaskingLogSink final : public LogSink {
 public:
  explicit MaskingLogSink(std::shared_ptr<LogSink> next) : next_(std::move(next)) {}
  void write(LogLevel level, std::string_view line) override { next_->write(level, maskSecretsInText(line)); }
  bool flush(std::chrono::milliseconds timeout) override { return next_->flush(timeout); }

 private:
  const std::shared_ptr<LogSink> next_;
};

ProcessInstance<LogSink>& installed() {
  static auto* instance = new ProcessInstance<LogSink>([] {
    // Lines still queued when the game returns from main are written by the exit sequence.
    return std::make_shared<MaskingLogSink>(std::make_shared<SystemLogSink>());
  });
  return *instance;
}
}  // namespace

std::shared_ptr<LogSink> logSink() { return installed().get(); }

void setLogSink(std::shared_ptr<LogSink> sink) {
  installed().set(sink ? std::make_shared<MaskingLogSink>(std::move(sink)) : nullptr);
}

bool flushLogs(std::chrono::milliseconds timeout) {
  auto sink = installed().existing();
  return !sink || sink->flush(timeout);
}

}  // namespace zorvan::platform
