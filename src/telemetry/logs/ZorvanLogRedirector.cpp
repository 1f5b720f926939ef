#include "telemetry/logs/ZorvanLogRedirector.h"

#include "core/standin/StandInJournal.h"

namespace zorvan {
namespace {
constexpr const char* kService = "ZorvanLogRedirector";
}

std::optional<Error> ZorvanLogRedirector::start(const std::string& fileName) {
  StandInJournal::record(kService, "start", fileName);
  return std::nullopt;
}

void ZorvanLogRedirector::stop() { StandInJournal::record(kService, "stop"); }

std::string ZorvanLogRedirector::getPathDirectory(const std::string& fileName) const { return fileName; }

bool ZorvanLogRedirector::createLogFile(const std::string& fileName) {
  StandInJournal::record(kService, "createLogFile", fileName);
  return false;
}

Error ZorvanLogRedirector::makeRedirectError() {
  errorString_ = "unknown error";
  return Error::make(-1, *errorString_);
}

}  // namespace zorvan
