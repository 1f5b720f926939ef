#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/http/HttpClient.h"
#include "platform/push/UserNotificationCenter.h"

namespace zorvan::platform {

// Hears the messaging client's registration token, when it first arrives and when it changes.
class PushMessagingDelegate {
 public:
  virtual ~PushMessagingDelegate() = default;
  virtual void didReceiveRegistrationToken(const std::string& token) = 0;
};

// The messaging client and the device's push channel, over a push sender of our own: the
// installation registers (POST <sender>register {"installation": id} answering {"token": ...}),
// then keeps an event stream open (GET <sender>events?token=...) on a thread of its own, opened
// again after a drop. Each "message" event carries {"kind": "data" | "notification", "payload":
// {...}, "opened": bool}: a data message goes to the application's remote-notification hook, a
// notification to the notification centre (shown while running, or opened by the player, as the
// ones the sender held while the application was not running are). Deliveries reach the main queue.
class PushMessaging {
 public:
  static constexpr std::size_t kMaxEventBytes = 64 * 1024;

  PushMessaging(std::string senderUrl, std::string installationId, std::shared_ptr<UserNotificationCenter> center,
                std::shared_ptr<HttpClient> http = nullptr);
  ~PushMessaging();
  PushMessaging(const PushMessaging&) = delete;
  PushMessaging& operator=(const PushMessaging&) = delete;

  // Held weakly; told on the main queue.
  void setDelegate(const std::shared_ptr<PushMessagingDelegate>& delegate);
  // Starts registration and delivery once; nothing without a sender address.
  void registerForRemoteNotifications();
  // The registration token, once the sender gave one.
  std::optional<std::string> token() const;
  // Ends delivery and joins its thread.
  void stop();

 private:
  class Channel;
  const std::string senderUrl_;
  const std::string installationId_;
  const std::shared_ptr<UserNotificationCenter> center_;
  const std::shared_ptr<HttpClient> http_;
  mutable std::mutex mutex_;
  std::shared_ptr<Channel> channel_;
  std::weak_ptr<PushMessagingDelegate> delegate_;
};

// The notification a "notification" message shows: title and body from the payload's
// aps.alert (a text alert is the body), the payload as its user information.
UserNotification notificationFromPayload(const Value& payload, const std::string& identifier);

}  // namespace zorvan::platform
