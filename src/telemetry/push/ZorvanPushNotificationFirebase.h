#pragma once

#include <mutex>

#include "core/standin/StandInJournal.h"
#include "telemetry/push/ZorvanPushNotificationFirebaseProtocol.h"

namespace zorvan {

// Stand-in until the messaging client exists: no permission is asked, nothing arrives, and a
// forwarded payload is acknowledged at once. Every call is recorded in the stand-in journal.
class ZorvanPushNotificationFirebase : public ZorvanPushNotificationFirebaseProtocol {
 public:
  void initialize(platform::Application&,
                  const std::shared_ptr<ZorvanPushNotificationFirebaseDelegate>& delegate) override {
    record("initialize");
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
  }
  void didReceiveRemoteNotification(const Value& payload) override {
    record("didReceiveRemoteNotification", payload.dump());
  }
  void didReceiveRemoteNotification(const Value& payload, FetchCompletion completionHandler) override {
    didReceiveRemoteNotification(payload);
    if (completionHandler) completionHandler(platform::BackgroundFetchResult::newData);
  }
  void registerForNotifications(platform::Application&) override { record("registerForNotifications"); }
  void userNotification(platform::UserNotificationCenter&, const platform::UserNotification&,
                        PresentationCompletion completionHandler) override {
    record("userNotification(willPresent)");
    if (completionHandler) completionHandler(3);
  }
  void userNotification(platform::UserNotificationCenter&, const platform::UserNotificationResponse&,
                        std::function<void()> completionHandler) override {
    record("userNotification(didReceive)");
    if (completionHandler) completionHandler();
  }
  void didRecieveMessage(const platform::UserNotification&) override { record("didRecieveMessage"); }

 private:
  static void record(const std::string& operation, const std::string& detail = {}) {
    StandInJournal::record("ZorvanPushNotificationFirebase", operation, detail);
  }
  std::mutex mutex_;
  std::weak_ptr<ZorvanPushNotificationFirebaseDelegate> delegate_;
};

}  // namespace zorvan
