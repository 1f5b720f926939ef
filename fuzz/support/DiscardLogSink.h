#pragma once

#include "platform/log/LogSink.h"

namespace zorvan::fuzzing {

// Fuzz targets write no log line: millions of runs would flood standard error and syslog.
class DiscardLogSink final : public platform::LogSink {
 public:
  void write(platform::LogLevel, std::string_view) override {}
};

}  // namespace zorvan::fuzzing
