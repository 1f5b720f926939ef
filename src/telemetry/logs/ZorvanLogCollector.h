#pragma once

#include <memory>
#include <optional>
#include <string>

#include <zorvan/Error.h>

#include "core/container/Lazy.h"
#include "telemetry/logs/ZorvanLogRedirector.h"

namespace zorvan {

// Decides whether log capture starts and offers the captured file to the player.
// Stand-in until log capture is built: capture never starts and sharing is only recorded.
class ZorvanLogCollector {
 public:
  virtual ~ZorvanLogCollector() = default;

  // The capture's start error, or none.
  virtual std::optional<Error> start();
  virtual void sendLogs();
  virtual void shareLogs(const std::string& filePath);

  std::shared_ptr<ZorvanLogRedirector> logRedirector() const { return logRedirector_.get(); }

 private:
  Lazy<ZorvanLogRedirector> logRedirector_;
};

}  // namespace zorvan
