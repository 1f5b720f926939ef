#pragma once

#include <functional>
#include <memory>

#include <zorvan/Value.h>

#include "platform/application/BackgroundFetchResult.h"
#include "telemetry/push/ZorvanPushNotificationFirebaseDelegate.h"

namespace zorvan {

namespace platform {
class Application;
class UserNotificationCenter;
class UserNotification;
class UserNotificationResponse;
}  // namespace platform

// The messaging bridge: notification permission, registration, and messages from payloads and
// notifications.
class ZorvanPushNotificationFirebaseProtocol {
 public:
  using FetchCompletion = std::function<void(platform::BackgroundFetchResult result)>;
  // Presentation options of a notification shown while the game is in front (badge 1, sound 2).
  using PresentationCompletion = std::function<void(unsigned options)>;

  virtual ~ZorvanPushNotificationFirebaseProtocol() = default;

  // The delegate is held weakly.
  virtual void initialize(platform::Application& application,
                          const std::shared_ptr<ZorvanPushNotificationFirebaseDelegate>& delegate) = 0;
  virtual void didReceiveRemoteNotification(const Value& payload) = 0;
  virtual void didReceiveRemoteNotification(const Value& payload, FetchCompletion completionHandler) = 0;
  virtual void registerForNotifications(platform::Application& application) = 0;
  virtual void userNotification(platform::UserNotificationCenter& center, const platform::UserNotification& notification,
                                PresentationCompletion completionHandler) = 0;
  virtual void userNotification(platform::UserNotificationCenter& center,
                                const platform::UserNotificationResponse& response,
                                std::function<void()> completionHandler) = 0;
  virtual void didRecieveMessage(const platform::UserNotification& notification) = 0;
};

}  // namespace zorvan
