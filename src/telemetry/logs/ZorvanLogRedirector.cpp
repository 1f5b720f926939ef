/*
 * Redirects the process's standard output and error into a log file and keeps the reason when that
 * fails. start() marks the capture as opening and gives StandardStreamCapture two callbacks: one
 * makes the file, the other reports the outcome to opened(), which ends the wait in
 * getErrorString(). errno carries the failure number between these steps, so it is set just before
 * it is read. mutex_ guards the shared fields and is not held during calls into the capture or the
 * logger.
 */
#include "telemetry/logs/ZorvanLogRedirector.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/application/Application.h"
#include "platform/capture/StandardStreamCapture.h"
#include "platform/files/OwnFolder.h"

namespace zorvan {
namespace {

constexpr const char* kHeader = "Zorvan Log:\n";
// How long a question about a starting capture waits for its file.
constexpr std::chrono::milliseconds kOpeningWait{2000};

std::string errorText(int number) {
  if (number == 0) return "unknown error";
  char buffer[256] = {};
  // The GNU form answers a pointer that may or may not be the buffer.
  const char* text = strerror_r(number, buffer, sizeof buffer);
  return text && *text ? std::string(text) : std::string("unknown error");
}

}  // namespace

std::optional<Error> ZorvanLogRedirector::start(const std::string& fileName) {
  const std::string path = platform::Application::current()->documentsDirectoryPath() + "/" + fileName;
  {
    std::lock_guard lock(mutex_);
    pathLog_ = path;
    // Raised before the capture starts, because opened() may run on the capture's thread before
    // start() returns; raised later, the flag could stay up.
    opening_ = true;
  }
  logger_.get();  // resolved here, not on the capture's thread
  std::weak_ptr<ZorvanLogRedirector> weakSelf = weak_from_this();
  const int failure = platform::StandardStreamCapture::start(
      path,
      [weakSelf, fileName] {
        auto self = weakSelf.lock();
        if (!self) return -1;
        // Cleared so that a stale number is not taken for the reason; a failure that leaves no
        // number becomes -1, which opened() turns into "unknown error".
        errno = 0;
        if (self->createLogFile(fileName)) return 0;
        return errno != 0 ? errno : -1;
      },
      [weakSelf](int failure) {
        if (auto self = weakSelf.lock()) self->opened(failure);
      });
  if (failure != 0) {
    opened(0);
    errno = failure;
    return makeRedirectError();
  }
  std::lock_guard lock(mutex_);
  // Set only after a successful start; stop() takes a non-null pointer as the sign that there is a
  // capture to end.
  stdoutFile_ = stdout;
  stderrFile_ = stderr;
  return std::nullopt;
}

void ZorvanLogRedirector::opened(int failure) {
  if (failure != 0) {
    errno = failure > 0 ? failure : 0;
    logger_->verboseError("log collector error", makeRedirectError());
  }
  {
    std::lock_guard lock(mutex_);
    // Lowered after the error text is stored, so a woken waiter finds it.
    opening_ = false;
  }
  settled_.notify_all();
}

void ZorvanLogRedirector::stop() {
  bool started = false;
  {
    std::lock_guard lock(mutex_);
    started = stderrFile_ || stdoutFile_;
  }
  // Outside our lock: the capture's thread may still be reporting its file to us.
  if (started) platform::StandardStreamCapture::stop();
}

std::optional<std::string> ZorvanLogRedirector::getErrorString() const {
  std::unique_lock lock(mutex_);
  // Waiting releases the mutex, so opened() can lower the flag; after two seconds the answer is
  // whatever is known by then.
  settled_.wait_for(lock, kOpeningWait, [&] { return !opening_; });
  return errorString_;
}

std::string ZorvanLogRedirector::getPathDirectory(const std::string& fileName) const {
  auto application = platform::Application::current();
  return application->documentsDirectory() + "/" + fileName;
}

bool ZorvanLogRedirector::createLogFile(const std::string& fileName) {
  const auto path = getPathDirectory(fileName);
  {
    std::lock_guard lock(mutex_);
    pathLog_ = path;
  }
  // The documents folder and the data folder are the library's: the file is not made through a link.
  platform::OwnFolder::Refusal refusal = platform::OwnFolder::Refusal::none;
  if (!platform::OwnFolder::open(path.substr(0, path.rfind('/')), 2, &refusal) &&
      refusal == platform::OwnFolder::Refusal::link) {
    errno = ELOOP;
    return false;
  }
  const int failure = platform::StandardStreamCapture::createFile(path, kHeader);
  errno = failure;
  return failure == 0;
}

Error ZorvanLogRedirector::makeRedirectError() {
  // Read before the lock is taken, since later calls may change errno.
  const auto text = errorText(errno);
  {
    std::lock_guard lock(mutex_);
    errorString_ = text;
  }
  return Error::make(-1, text);
}

std::optional<std::string> ZorvanLogRedirector::pathLog() const {
  std::lock_guard lock(mutex_);
  return pathLog_;
}

std::FILE* ZorvanLogRedirector::stdoutFile() const {
  std::lock_guard lock(mutex_);
  return stdoutFile_;
}

std::FILE* ZorvanLogRedirector::stderrFile() const {
  std::lock_guard lock(mutex_);
  return stderrFile_;
}

}  // namespace zorvan
