#pragma once

#include <memory>

#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "core/standin/StandInJournal.h"
#include "telemetry/crash/ZorvanSentryProtocol.h"

namespace zorvan {

// Stand-in until the Sentry client exists: every call is only recorded.
class ZorvanSentry : public ZorvanSentryProtocol {
 public:
  ZorvanSentry(std::shared_ptr<ZorvanJsonConfigProtocol> config, std::shared_ptr<ZorvanLoggerProtocol> logger)
      : config_(std::move(config)), logger_(std::move(logger)) {}

  void didFinishLaunching(bool eulaAccepted) override { record("didFinishLaunching", eulaAccepted ? "true" : "false"); }
  void trackEvent(const std::string& name, const std::optional<Value>&) override { record("trackEvent", name); }
  void trackException(std::exception_ptr exception) override {
    if (exception) record("trackException");
  }
  void trackError(const std::optional<Error>& error) override {
    if (error) record("trackError", std::to_string(error->code()));
  }
  void setAccountData(const std::optional<ZorvanAccountData>& account) override {
    if (account) record("setAccountData", std::to_string(account->userGameId()));
  }
  void logout() override { record("logout"); }

 private:
  static void record(const std::string& operation, const std::string& detail = {}) {
    StandInJournal::record("ZorvanSentry", operation, detail);
  }
  [[maybe_unused]] std::shared_ptr<ZorvanJsonConfigProtocol> config_;
  [[maybe_unused]] std::shared_ptr<ZorvanLoggerProtocol> logger_;
};

}  // namespace zorvan
