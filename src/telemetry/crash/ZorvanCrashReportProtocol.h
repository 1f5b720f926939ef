#pragma once

#include <cstdarg>
#include <string>

#include <zorvan/Error.h>

namespace zorvan {

// Crash reports and the diagnostic log lines and non-fatal errors that go with them.
class ZorvanCrashReportProtocol {
 public:
  virtual ~ZorvanCrashReportProtocol() = default;
  virtual void didFinishLaunching() = 0;
  virtual void crashReportFatal() = 0;
  // One line "<key>: <text>"; neither text is read as a format.
  virtual void crashLog(const std::string& key, const std::string& text) = 0;
  // One line formatted from the game's own format and arguments.
  virtual void crashLogv(const char* format, va_list ap) = 0;
  virtual void recordError(const Error& error) = 0;
};

}  // namespace zorvan
