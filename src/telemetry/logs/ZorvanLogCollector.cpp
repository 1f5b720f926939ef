#include "telemetry/logs/ZorvanLogCollector.h"

#include "core/standin/StandInJournal.h"

namespace zorvan {
namespace {
constexpr const char* kService = "ZorvanLogCollector";
}

std::optional<Error> ZorvanLogCollector::start() {
  StandInJournal::record(kService, "start");
  return std::nullopt;
}

void ZorvanLogCollector::sendLogs() { StandInJournal::record(kService, "sendLogs"); }

void ZorvanLogCollector::shareLogs(const std::string& filePath) {
  StandInJournal::record(kService, "shareLogs", filePath);
}

}  // namespace zorvan
