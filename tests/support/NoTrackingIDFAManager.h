#pragma once

#include "core/standin/StandInJournal.h"
#include "telemetry/consent/ZorvanIDFAManager.h"

namespace zorvan::testing {

// The consent manager of a device that never allows tracking and shows no prompt: each check
// reports no identifier. Its calls go into the stand-in journal, as the services around it do.
class NoTrackingIDFAManager : public ZorvanIDFAManager {
 public:
  void initialize(const std::shared_ptr<ZorvanIDFAManagerDelegate>& delegate) override {
    StandInJournal::record("ZorvanIDFAManager", "initialize");
    ZorvanIDFAManager::initialize(delegate);
  }
  void checkIDFA(bool consent) override {
    StandInJournal::record("ZorvanIDFAManager", "checkIDFA", consent ? "true" : "false");
    onIDFAManagerChangedIDFA(std::nullopt);
  }
  void applicationDidBecomeActive() override { StandInJournal::record("ZorvanIDFAManager", "applicationDidBecomeActive"); }
};

}  // namespace zorvan::testing
