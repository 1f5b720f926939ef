#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include <zorvan/Error.h>

namespace zorvan {

// Owns the captured log file and the redirection of the process's standard streams into it.
// Stand-in until log capture is built: nothing is redirected and no file is made; every call is
// recorded in the stand-in journal.
class ZorvanLogRedirector {
 public:
  virtual ~ZorvanLogRedirector() = default;

  virtual std::optional<Error> start(const std::string& fileName);
  // Closes the redirected standard error, then standard output, each only when open.
  virtual void stop();
  virtual std::optional<std::string> getErrorString() const { return errorString_; }
  virtual std::string getPathDirectory(const std::string& fileName) const;
  virtual bool createLogFile(const std::string& fileName);
  virtual Error makeRedirectError();

  const std::optional<std::string>& pathLog() const { return pathLog_; }
  std::FILE* stdoutFile() const { return stdoutFile_; }
  std::FILE* stderrFile() const { return stderrFile_; }

 protected:
  std::optional<std::string> pathLog_;
  std::FILE* stdoutFile_ = nullptr;
  std::FILE* stderrFile_ = nullptr;
  std::optional<std::string> errorString_;
};

}  // namespace zorvan
