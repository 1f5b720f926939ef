#pragma once

#include <mutex>

#include "telemetry/consent/ZorvanIDFAManagerProtocol.h"

namespace zorvan {

// Stand-in until the tracking-consent manager is built: tracking is never authorised and no
// prompt is shown, so every check reports no identifier ("nil", code 10) on the main queue.
// Every call is recorded in the stand-in journal.
class ZorvanIDFAManager : public ZorvanIDFAManagerProtocol,
                          public std::enable_shared_from_this<ZorvanIDFAManager> {
 public:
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

 private:
  std::shared_ptr<ZorvanIDFAManagerDelegate> delegate();

  std::mutex mutex_;
  std::weak_ptr<ZorvanIDFAManagerDelegate> delegate_;
};

}  // namespace zorvan
