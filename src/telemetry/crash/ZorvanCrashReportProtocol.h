#pragma once

#include <string>
#include <vector>

#include <zorvan/Error.h>
#include <zorvan/Value.h>

namespace zorvan {

// Crash reports and the diagnostic log lines and non-fatal errors that go with them.
class ZorvanCrashReportProtocol {
 public:
  virtual ~ZorvanCrashReportProtocol() = default;
  virtual void didFinishLaunching() = 0;
  virtual void crashReportFatal() = 0;
  // One line "<key>: <text>"; neither text is read as a format.
  virtual void crashLog(const std::string& key, const std::string& text) = 0;
  // One line formatted from the game's own format and argument values; the values are never
  // handed to a C formatting function as an argument list.
  virtual void crashLogv(const std::string& format, const std::vector<Value>& arguments) = 0;
  virtual void recordError(const Error& error) = 0;
};

}  // namespace zorvan
