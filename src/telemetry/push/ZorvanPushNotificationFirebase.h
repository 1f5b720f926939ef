#pragma once

#include <memory>
#include <mutex>

#include "core/container/Lazy.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "platform/push/PushMessaging.h"
#include "platform/push/UserNotificationCenter.h"
#include "telemetry/push/ZorvanPushNotificationFirebaseProtocol.h"

namespace zorvan {

// The messaging bridge over the platform's notification centre and the messaging client: asks
// for the notification permission, registers for remote notifications, hands the registration
// token on, and turns payloads and notifications into messages for the push service.
class ZorvanPushNotificationFirebase : public ZorvanPushNotificationFirebaseProtocol,
                                       public platform::UserNotificationCenterDelegate,
                                       public platform::PushMessagingDelegate,
                                       public std::enable_shared_from_this<ZorvanPushNotificationFirebase> {
 public:
  ~ZorvanPushNotificationFirebase() override;

  void initialize(platform::Application& application,
                  const std::shared_ptr<ZorvanPushNotificationFirebaseDelegate>& delegate) override;
  void didReceiveRemoteNotification(const Value& payload) override;
  void didReceiveRemoteNotification(const Value& payload, FetchCompletion completionHandler) override;
  void registerForNotifications(platform::Application& application) override;
  void userNotification(platform::UserNotificationCenter& center, const platform::UserNotification& notification,
                        ZorvanPushNotificationFirebaseProtocol::PresentationCompletion completionHandler) override;
  void userNotification(platform::UserNotificationCenter& center, const platform::UserNotificationResponse& response,
                        std::function<void()> completionHandler) override;
  void didRecieveMessage(const platform::UserNotification& notification) override;

  // The platform's callbacks, routed to the operations above and to the delegate's token path.
  void willPresent(platform::UserNotificationCenter& center, const platform::UserNotification& notification,
                   ZorvanPushNotificationFirebaseProtocol::PresentationCompletion completion) override;
  void didReceive(platform::UserNotificationCenter& center, const platform::UserNotificationResponse& response,
                  std::function<void()> completion) override;
  void didReceiveRegistrationToken(const std::string& token) override;

  // The messaging client, once the bridge started it (tests).
  std::shared_ptr<platform::PushMessaging> messaging() const;

 private:
  std::shared_ptr<ZorvanPushNotificationFirebaseDelegate> delegate() const;
  // Permission, then registration; the answer only logs.
  void requestPermissionAndRegister(platform::UserNotificationCenter& center);
  void handOn(const std::string& text, const Value& userInfo);

  mutable std::mutex mutex_;
  std::weak_ptr<ZorvanPushNotificationFirebaseDelegate> delegate_;
  std::shared_ptr<platform::PushMessaging> messaging_;
  Lazy<ZorvanLoggerProtocol> logger_;
};

}  // namespace zorvan
