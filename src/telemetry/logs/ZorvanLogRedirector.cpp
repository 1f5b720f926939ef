#include "telemetry/logs/ZorvanLogRedirector.h"

#include <cerrno>
#include <cstring>

#include "platform/application/Application.h"
#include "platform/capture/StandardStreamCapture.h"

namespace zorvan {
namespace {

constexpr const char* kHeader = "Zorvan Log:\n";

std::string errorText(int number) {
  if (number == 0) return "unknown error";
  char buffer[256] = {};
  // The GNU form answers a pointer that may or may not be the buffer.
  const char* text = strerror_r(number, buffer, sizeof buffer);
  return text && *text ? std::string(text) : std::string("unknown error");
}

}  // namespace

std::optional<Error> ZorvanLogRedirector::start(const std::string& fileName) {
  errno = 0;
  if (!createLogFile(fileName)) return makeRedirectError();
  const auto path = pathLog();
  const int failure = platform::StandardStreamCapture::start(*path);
  if (failure != 0) {
    errno = failure;
    return makeRedirectError();
  }
  std::lock_guard lock(mutex_);
  stdoutFile_ = stdout;
  stderrFile_ = stderr;
  return std::nullopt;
}

void ZorvanLogRedirector::stop() {
  std::lock_guard lock(mutex_);
  if (stderrFile_ || stdoutFile_) platform::StandardStreamCapture::stop();
}

std::optional<std::string> ZorvanLogRedirector::getErrorString() const {
  std::lock_guard lock(mutex_);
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
  const int failure = platform::StandardStreamCapture::createFile(path, kHeader);
  errno = failure;
  return failure == 0;
}

Error ZorvanLogRedirector::makeRedirectError() {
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
