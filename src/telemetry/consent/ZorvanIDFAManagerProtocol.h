#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "telemetry/consent/ZorvanIDFAManagerDelegate.h"

namespace zorvan {

// Decides when the player is asked for permission to track and reports the advertising identifier.
class ZorvanIDFAManagerProtocol {
 public:
  virtual ~ZorvanIDFAManagerProtocol() = default;

  // The delegate is held weakly.
  virtual void initialize(const std::shared_ptr<ZorvanIDFAManagerDelegate>& delegate) = 0;
  virtual void applicationDidBecomeActive() = 0;
  // The consent check: reports a known identifier, or asks when consent is given and prompts remain.
  virtual void checkIDFA(bool consent) = 0;
  virtual void requestIDFA(std::int64_t cancelCount) = 0;
  virtual void requestPermission(std::int64_t cancelCount) = 0;
  virtual void onIDFAManagerChangedIDFA(const std::optional<std::string>& idfa) = 0;
  virtual std::string getOsVersion() = 0;
  virtual void showFirstAlert() = 0;
  virtual void showTrackingTransparencyView() = 0;
  virtual void showSecondAlert() = 0;
  virtual void increaseInCancelCount(std::int64_t cancelCount) = 0;
  virtual std::int64_t getCancelCount() = 0;
  virtual bool allDialogsIsShowed(std::int64_t cancelCount) = 0;
  virtual std::string getIDFA() = 0;
};

}  // namespace zorvan
