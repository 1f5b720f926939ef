#pragma once

#include "core/logging/ZorvanLoggerProtocol.h"

namespace zorvan {

class ZorvanLogger final : public ZorvanLoggerProtocol {
 public:
  void didFinishLaunching() override {}
  void verbose(const std::string& message) override;
  void verboseError(const std::string& message, const std::optional<Error>& error) override;

  // The lines as written, for callers that need the text itself.
  static std::string verboseLine(const std::string& message);
  static std::string errorLine(const std::string& message, const std::optional<Error>& error);
};

}  // namespace zorvan
