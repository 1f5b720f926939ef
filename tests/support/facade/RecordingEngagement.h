#pragma once

#include <memory>

#include <zorvan/ZorvanMessage.h>

#include "support/facade/Timeline.h"
#include "telemetry/consent/ZorvanIDFAManager.h"
#include "telemetry/push/ZorvanPushNotification.h"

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

// The real push service, with its start written into the timeline first as
// "engagement ZorvanPushNotification.didFinishLaunching enabled|disabled", and each message it
// hands on as "engagement ZorvanPushNotification.didRecieveMessage <id>".
class RecordingPushNotification : public ZorvanPushNotification {
 public:
  explicit RecordingPushNotification(std::shared_ptr<Timeline> timeline) : timeline_(std::move(timeline)) {}
  void didFinishLaunching(platform::Application& application, MessageCallback callback) override {
    ZorvanPushNotification::didFinishLaunching(application, std::move(callback));
    timeline_->add(std::string("engagement ZorvanPushNotification.didFinishLaunching ") +
                   (enabled() ? "enabled" : "disabled"));
  }
  void didRecieveMessage(const std::shared_ptr<ZorvanMessage>& message) override {
    timeline_->add("engagement ZorvanPushNotification.didRecieveMessage " + message->messageId().value_or(""));
    ZorvanPushNotification::didRecieveMessage(message);
  }

 private:
  std::shared_ptr<Timeline> timeline_;
};

}  // namespace zorvan::testing
