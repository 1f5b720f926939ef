#pragma once

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <zorvan/Error.h>

#include "core/container/Lazy.h"
#include "core/logging/ZorvanLoggerProtocol.h"

namespace zorvan {

// Owns the captured log file and the redirection of the process's standard streams into it.
class ZorvanLogRedirector : public std::enable_shared_from_this<ZorvanLogRedirector> {
 public:
  virtual ~ZorvanLogRedirector() = default;

  // Appends standard output and standard error to the file in the documents directory from now on;
  // the file is made anew on the capture's own thread. The error tells why the capture could not
  // start; one found while the file is made is logged there and kept for getErrorString().
  virtual std::optional<Error> start(const std::string& fileName);
  // Ends the capture: the streams are flushed and go back where they went before.
  virtual void stop();
  // Why the capture failed, or none; waits (bounded) until a starting capture's file is made.
  virtual std::optional<std::string> getErrorString() const;
  // The file's full path in the application's documents directory.
  virtual std::string getPathDirectory(const std::string& fileName) const;
  // Makes the file (and the documents directory); called on the capture's thread.
  virtual bool createLogFile(const std::string& fileName);
  // Records the failure text for the current errno ("unknown error" without one) and answers it.
  virtual Error makeRedirectError();

  std::optional<std::string> pathLog() const;
  std::FILE* stdoutFile() const;
  std::FILE* stderrFile() const;

 private:
  void opened(int failure);

  Lazy<ZorvanLoggerProtocol> logger_;
  mutable std::mutex mutex_;
  mutable std::condition_variable settled_;
  bool opening_ = false;  // a started capture's file is still being made
  std::optional<std::string> pathLog_;
  std::FILE* stdoutFile_ = nullptr;
  std::FILE* stderrFile_ = nullptr;
  std::optional<std::string> errorString_;
};

}  // namespace zorvan
