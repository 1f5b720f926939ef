#pragma once

#include "core/logging/ZorvanLoggerProtocol.h"

namespace zorvan::fuzzing {

// Fuzz targets log nothing: the log's own path is covered by the tests.
class NullLogger final : public ZorvanLoggerProtocol {
 public:
  void didFinishLaunching() override {}
  void verbose(const std::string&) override {}
  void verboseError(const std::string&, const std::optional<Error>&) override {}
};

}  // namespace zorvan::fuzzing
