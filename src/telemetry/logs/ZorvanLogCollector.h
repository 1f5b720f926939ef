#pragma once

#include <memory>
#include <optional>
#include <string>

#include <zorvan/Error.h>

#include "core/config/ZorvanBundleProtocol.h"
#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/container/Lazy.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "presentation/router/ZorvanRouterProtocol.h"
#include "telemetry/logs/ZorvanLogRedirector.h"

namespace zorvan {

// Decides whether log capture starts and offers the captured file to the player.
class ZorvanLogCollector : public std::enable_shared_from_this<ZorvanLogCollector> {
 public:
  static constexpr const char* kLogFileName = "zorvan_log.log";

  virtual ~ZorvanLogCollector() = default;

  // Starts the capture unless ZorvanLogCollectorEnabled is false or the environment's
  // OS_ACTIVITY_DT_MODE reads as true; answers the capture's start error, or none.
  virtual std::optional<Error> start();
  // The share offer for the log file, or the error dialog when the capture failed.
  virtual void sendLogs();
  // The share sheet with the file's URL as its one item.
  virtual void shareLogs(const std::string& fileUrl);

  std::shared_ptr<ZorvanLogRedirector> logRedirector() const { return logRedirector_.get(); }

 private:
  Lazy<ZorvanJsonConfigProtocol> jsonConfig_;
  Lazy<ZorvanLogRedirector> logRedirector_;
  Lazy<ZorvanLoggerProtocol> logger_;
  Lazy<ZorvanBundleProtocol> bundle_;
  Lazy<ZorvanRouterProtocol> router_;
};

// How a text reads as a boolean: leading blanks, a sign and zeros skipped, then true on
// "Y", "y", "T", "t" or a digit 1-9; whatever follows is ignored.
bool textBoolValue(const std::string& text);

}  // namespace zorvan
