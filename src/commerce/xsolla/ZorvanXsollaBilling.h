#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include <zorvan/Error.h>
#include <zorvan/ZorvanApiBillingProtocol.h>

#include "auth/service/ZorvanAuthorizeServiceProtocol.h"
#include "core/container/Lazy.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "core/storage/ZorvanStorageDataProtocol.h"
#include "telemetry/crash/ZorvanCrashReportProtocol.h"

namespace zorvan {

// Sells a product through the web pay station: for a signed-in player it orders a payment token
// from the billing service and opens the pay-station page in the browser. The end of the payment
// arrives through the facade's hooks (the return link, or an activation that cancels it).
class ZorvanXsollaBilling : public std::enable_shared_from_this<ZorvanXsollaBilling> {
 public:
  virtual ~ZorvanXsollaBilling() = default;

  virtual void openPayStation(const std::string& token);
  virtual void purchase(const std::string& serverId, const std::string& productId);
  // Reports a failed or cancelled web purchase to the game (code 2 when no error is given).
  virtual void purchaseFailed(const std::optional<Error>& error);

  // True from the opening of the pay-station page until the facade ends the waiting.
  bool startPay() const { return startPay_.load(); }
  void setStartPay(bool value) { startPay_.store(value); }

  // A signed decimal 64-bit integer ("+42", "-7"); 0 for anything else.
  static std::int64_t serverIdNumber(const std::string& serverId);

 private:
  std::atomic<bool> startPay_{false};
  Lazy<ZorvanApiBillingProtocol> api_;
  Lazy<ZorvanAuthorizeServiceProtocol> auth_;
  Lazy<ZorvanLoggerProtocol> logger_;
  Lazy<ZorvanCrashReportProtocol> crash_;
  Lazy<ZorvanStorageDataProtocol> storage_;
};

}  // namespace zorvan
