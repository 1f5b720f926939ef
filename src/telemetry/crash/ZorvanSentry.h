#pragma once

#include <chrono>
#include <memory>
#include <mutex>

#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "platform/sentry/SentryClient.h"
#include "telemetry/crash/ZorvanSentryProtocol.h"

namespace zorvan {

// Error reporting to Sentry through the library's own Sentry client, tagged with the signed-in
// player. Values under secret keys (tokens, receipts, passwords) never leave in an event.
class ZorvanSentry : public ZorvanSentryProtocol {
 public:
  ZorvanSentry(std::shared_ptr<ZorvanJsonConfigProtocol> config, std::shared_ptr<ZorvanLoggerProtocol> logger)
      : config_(std::move(config)), logger_(std::move(logger)) {}

  void didFinishLaunching(bool eulaAccepted) override;
  void trackEvent(const std::string& name, const std::optional<Value>& values) override;
  void trackException(std::exception_ptr exception) override;
  void trackError(const std::optional<Error>& error) override;
  void setAccountData(const std::optional<ZorvanAccountData>& account) override;
  void logout() override;

  bool eulaAccepted() const;
  // The client's options as last started (tests).
  std::optional<platform::SentryOptions> startedOptions() const;
  // Waits until the events on their way are sent or kept (tests, and a game that exits).
  bool waitForDelivery(std::chrono::milliseconds timeout);

 private:
  std::shared_ptr<platform::SentryClient> client();
  std::shared_ptr<const Value> baseExtra();

  std::shared_ptr<ZorvanJsonConfigProtocol> config_;
  std::shared_ptr<ZorvanLoggerProtocol> logger_;
  mutable std::mutex mutex_;
  bool eulaAccepted_ = false;
  std::optional<platform::SentryOptions> options_;
  std::shared_ptr<platform::SentryClient> client_;
  std::once_flag baseOnce_;
  std::shared_ptr<const Value> base_;  // shared with the events being built on the client's thread
};

}  // namespace zorvan
