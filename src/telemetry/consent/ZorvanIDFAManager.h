#pragma once

#include <atomic>
#include <mutex>

#include "core/config/ZorvanBundleProtocol.h"
#include "core/container/Lazy.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "core/storage/ZorvanStorageDataProtocol.h"
#include "platform/tracking/TrackingAuthorization.h"
#include "presentation/router/ZorvanRouterProtocol.h"
#include "telemetry/consent/ZorvanIDFAManagerProtocol.h"

namespace zorvan {

// Decides when the player is asked for permission to track (the system prompt, then after a
// refusal the library's own dialogs, two prompts per installation in all), reads the advertising
// identifier when tracking is authorised and reports the outcome to its delegate on the main queue.
// One prompt at a time: a check while a prompt is open is ignored.
class ZorvanIDFAManager : public ZorvanIDFAManagerProtocol,
                          public std::enable_shared_from_this<ZorvanIDFAManager> {
 public:
  static constexpr const char* kCancelCountKey = "idfa_cancel_count";

  void initialize(const std::shared_ptr<ZorvanIDFAManagerDelegate>& delegate) override;
  void applicationDidBecomeActive() override;
  void checkIDFA(bool consent) override;
  void requestIDFA(std::int64_t cancelCount) override;
  void requestPermission(std::int64_t cancelCount) override;
  void onIDFAManagerChangedIDFA(const std::optional<std::string>& idfa) override;
  std::string getOsVersion() override;
  void showFirstAlert() override;
  void showTrackingTransparencyView() override;
  void showSecondAlert() override;
  void increaseInCancelCount(std::int64_t cancelCount) override;
  std::int64_t getCancelCount() override;
  bool allDialogsIsShowed(std::int64_t cancelCount) override;
  std::string getIDFA() override;

  bool eulaAccepted() const { return eulaAccepted_.load(); }
  // Whether a prompt (the system's or the second dialog) awaits the player's answer.
  bool isPending() const { return pending_.load(); }

 private:
  std::shared_ptr<ZorvanIDFAManagerDelegate> delegate();
  std::optional<std::string> lastIdfa();
  bool trackingAuthorized() const;
  static void openSettings();

  std::atomic<bool> eulaAccepted_{false};
  std::atomic<bool> pending_{false};
  std::mutex mutex_;  // guards the fields below
  std::optional<std::string> lastIdfa_;
  std::weak_ptr<ZorvanIDFAManagerDelegate> delegate_;

  Lazy<ZorvanStorageDataProtocol> storageData_;
  Lazy<ZorvanLoggerProtocol> logger_;
  Lazy<ZorvanBundleProtocol> bundle_;
  Lazy<ZorvanRouterProtocol> router_;
};

}  // namespace zorvan
