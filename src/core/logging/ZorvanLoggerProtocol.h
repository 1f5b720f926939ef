#pragma once

#include <optional>
#include <string>

#include <zorvan/Error.h>

namespace zorvan {

// The log every service writes to.
class ZorvanLoggerProtocol {
 public:
  virtual ~ZorvanLoggerProtocol() = default;
  virtual void didFinishLaunching() = 0;
  // "Zorvan " followed by the message.
  virtual void verbose(const std::string& message) = 0;
  // "Zorvan error: " followed by the message and, with an error, its description and code.
  virtual void verboseError(const std::string& message, const std::optional<Error>& error) = 0;
};

}  // namespace zorvan
