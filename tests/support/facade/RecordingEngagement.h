#pragma once

#include <memory>

#include "support/facade/Timeline.h"
#include "telemetry/consent/ZorvanIDFAManager.h"

namespace zorvan::testing {

// The real consent manager, with each call the facade and analytics make written into the
// timeline first as "engagement ZorvanIDFAManager.<operation>".
class RecordingIDFAManager : public ZorvanIDFAManager {
 public:
  explicit RecordingIDFAManager(std::shared_ptr<Timeline> timeline) : timeline_(std::move(timeline)) {}
  void initialize(const std::shared_ptr<ZorvanIDFAManagerDelegate>& delegate) override {
    timeline_->add("engagement ZorvanIDFAManager.initialize");
    ZorvanIDFAManager::initialize(delegate);
  }
  void checkIDFA(bool consent) override {
    timeline_->add(std::string("engagement ZorvanIDFAManager.checkIDFA ") + (consent ? "true" : "false"));
    ZorvanIDFAManager::checkIDFA(consent);
  }
  void applicationDidBecomeActive() override {
    timeline_->add("engagement ZorvanIDFAManager.applicationDidBecomeActive");
    ZorvanIDFAManager::applicationDidBecomeActive();
  }

 private:
  std::shared_ptr<Timeline> timeline_;
};

}  // namespace zorvan::testing
