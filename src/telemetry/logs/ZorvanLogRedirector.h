#pragma once

#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include <zorvan/Error.h>

namespace zorvan {

// Owns the captured log file and the redirection of the process's standard streams into it.
class ZorvanLogRedirector {
 public:
  virtual ~ZorvanLogRedirector() = default;

  // Creates the file anew in the documents directory and appends standard output and standard
  // error to it from now on; the error tells why it could not.
  virtual std::optional<Error> start(const std::string& fileName);
  // Ends the capture: the streams are flushed and go back where they went before.
  virtual void stop();
  virtual std::optional<std::string> getErrorString() const;
  // The file's full path in the application's documents directory.
  virtual std::string getPathDirectory(const std::string& fileName) const;
  virtual bool createLogFile(const std::string& fileName);
  // Records the failure text for the current errno ("unknown error" without one) and answers it.
  virtual Error makeRedirectError();

  std::optional<std::string> pathLog() const;
  std::FILE* stdoutFile() const;
  std::FILE* stderrFile() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> pathLog_;
  std::FILE* stdoutFile_ = nullptr;
  std::FILE* stderrFile_ = nullptr;
  std::optional<std::string> errorString_;
};

}  // namespace zorvan
