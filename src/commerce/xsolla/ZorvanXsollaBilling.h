#pragma once

#include <atomic>
#include <optional>
#include <string>

#include <zorvan/Error.h>

#include "core/container/Lazy.h"
#include "core/logging/ZorvanLoggerProtocol.h"

namespace zorvan {

// Sells a product through the web pay station.
// Stand-in until the web-payment work: no page is ever opened (nobody is signed in), failures
// reach the game as the real service reports them, and every call is recorded in the stand-in
// journal.
class ZorvanXsollaBilling {
 public:
  virtual ~ZorvanXsollaBilling() = default;

  virtual void openPayStation(const std::string& token);
  virtual void purchase(const std::string& serverId, const std::string& productId);
  // Reports a failed or cancelled web purchase to the game (code 2 when no error is given).
  virtual void purchaseFailed(const std::optional<Error>& error);

  // True from the opening of the pay-station page until the facade ends the waiting.
  bool startPay() const { return startPay_.load(); }
  void setStartPay(bool value) { startPay_.store(value); }

 private:
  std::atomic<bool> startPay_{false};
  Lazy<ZorvanLoggerProtocol> logger_;
};

}  // namespace zorvan
