/*
 * Formats log lines in static helpers and writes them to the platform's sink, verbose ones at info
 * level and errors at error level.
 */
#include "core/logging/ZorvanLogger.h"

#include "platform/log/LogSink.h"

namespace zorvan {

std::string ZorvanLogger::verboseLine(const std::string& message) { return "Zorvan " + message; }

std::string ZorvanLogger::errorLine(const std::string& message, const std::optional<Error>& error) {
  std::string line = "Zorvan error: " + message;
  if (error) {
    // Description "x" with code -3001 appends " description-x, kode--3001"; the second dash is the
    // minus sign.
    line += " description-" + error->localizedDescription() + ", kode-" + std::to_string(error->code());
  }
  return line;
}

void ZorvanLogger::verbose(const std::string& message) {
  platform::logSink()->write(platform::LogLevel::info, verboseLine(message));
}

void ZorvanLogger::verboseError(const std::string& message, const std::optional<Error>& error) {
  platform::logSink()->write(platform::LogLevel::error, errorLine(message, error));
}

}  // namespace zorvan
