/*
 * Connects the platform's notification centre and messaging client to one listener. initialize()
 * stores the listener, makes the client on first use, then asks for permission and registers.
 * Remote payloads, presented notifications and the player's responses all end in handOn(), which
 * builds a message from a text and an id, while registration tokens go directly to the listener.
 * mutex_ guards the client and the weak listener pointer; both are copied out under it and used
 * after it is released. The object must be owned by a shared_ptr, because it passes itself on as a
 * delegate.
 */
#include "telemetry/push/ZorvanPushNotificationFirebase.h"

#include <zorvan/ZorvanMessage.h>

#include "core/settings/ServiceAddresses.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/firebase/FirebaseInstallation.h"
#include "platform/text/ObjectDescription.h"

namespace zorvan {
namespace {

constexpr const char* kMessageIdKey = "gcm.message_id";
constexpr unsigned kAuthorizationOptions =
    platform::kNotificationAlert | platform::kNotificationBadge | platform::kNotificationSound;
// Leaves out the alert although permission for it is requested, so a notification presented in
// front brings only badge and sound: 1 | 2 = 3.
constexpr unsigned kPresentationOptions = platform::kNotificationBadge | platform::kNotificationSound;

// The message id as text: a text as it is, a number in decimal digits; empty without one.
std::string messageId(const Value& userInfo) {
  if (!userInfo.is_object() || !userInfo.contains(kMessageIdKey)) return {};
  const Value& id = userInfo[kMessageIdKey];
  if (id.is_string()) return id.get<std::string>();
  // Only whole numbers count: 42 becomes "42", while a fraction, a boolean or null falls through
  // to the empty id.
  if (id.is_number_integer()) return id.dump();
  return {};
}

}  // namespace

ZorvanPushNotificationFirebase::~ZorvanPushNotificationFirebase() {
  // The client is null when initialize() never ran.
  if (messaging_) messaging_->stop();
}

void ZorvanPushNotificationFirebase::initialize(platform::Application&,
                                                const std::shared_ptr<ZorvanPushNotificationFirebaseDelegate>& delegate) {
  std::shared_ptr<platform::PushMessaging> messaging;
  auto center = platform::userNotificationCenter();
  {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
    // A repeated call replaces the listener but keeps the existing client.
    if (!messaging_) {
      messaging_ = std::make_shared<platform::PushMessaging>(
          serviceAddresses().pushSender, platform::firebaseInstallationId(*platform::standardUserDefaults()), center);
    }
    messaging = messaging_;
  }
  // Set before registration, so that a token arriving in answer already has a receiver, and
  // outside the lock, because the token path takes mutex_ again in delegate().
  messaging->setDelegate(shared_from_this());
  requestPermissionAndRegister(*center);
}

void ZorvanPushNotificationFirebase::registerForNotifications(platform::Application&) {
  // Before initialize() there is no client yet, so this asks for permission but registers nothing.
  requestPermissionAndRegister(*platform::userNotificationCenter());
}

void ZorvanPushNotificationFirebase::requestPermissionAndRegister(platform::UserNotificationCenter& center) {
  center.setDelegate(shared_from_this());
  // The callback holds the bridge weakly, so an unanswered question does not keep it alive.
  // Whether permission was granted is ignored; only an error is logged.
  center.requestAuthorization(kAuthorizationOptions,
                              [weakSelf = weak_from_this()](bool, const std::optional<Error>& error) {
                                auto self = weakSelf.lock();
                                if (self && error) self->logger_->verboseError("push notification firebase error", error);
                              });
  // Registration does not wait for the player's answer.
  if (auto messaging = this->messaging()) messaging->registerForRemoteNotifications();
}

void ZorvanPushNotificationFirebase::didReceiveRemoteNotification(const Value& payload) {
  // A raw payload is not split into title and body here, so the description of the whole payload
  // serves as the message text.
  handOn(platform::objectDescription(payload), payload);
}

void ZorvanPushNotificationFirebase::didReceiveRemoteNotification(const Value& payload,
                                                                  FetchCompletion completionHandler) {
  didReceiveRemoteNotification(payload);
  // Reported after the message is handed on, and as new data even when the listener is already
  // gone.
  if (completionHandler) completionHandler(platform::BackgroundFetchResult::newData);
}

void ZorvanPushNotificationFirebase::userNotification(platform::UserNotificationCenter&,
                                                      const platform::UserNotification& notification,
                                                      ZorvanPushNotificationFirebaseProtocol::PresentationCompletion completionHandler) {
  didRecieveMessage(notification);
  if (completionHandler) completionHandler(kPresentationOptions);
}

void ZorvanPushNotificationFirebase::userNotification(platform::UserNotificationCenter&,
                                                      const platform::UserNotificationResponse& response,
                                                      std::function<void()> completionHandler) {
  didRecieveMessage(response.notification);
  if (completionHandler) completionHandler();
}

void ZorvanPushNotificationFirebase::didRecieveMessage(const platform::UserNotification& notification) {
  // Only the body becomes the text; the id is looked up in the notification's user info.
  handOn(notification.content.body, notification.content.userInfo);
}

void ZorvanPushNotificationFirebase::willPresent(platform::UserNotificationCenter& center,
                                                 const platform::UserNotification& notification,
                                                 ZorvanPushNotificationFirebaseProtocol::PresentationCompletion completion) {
  userNotification(center, notification, std::move(completion));
}

void ZorvanPushNotificationFirebase::didReceive(platform::UserNotificationCenter& center,
                                                const platform::UserNotificationResponse& response,
                                                std::function<void()> completion) {
  userNotification(center, response, std::move(completion));
}

void ZorvanPushNotificationFirebase::didReceiveRegistrationToken(const std::string& token) {
  // A token that arrives after the listener is gone is dropped, as the bridge keeps no copy.
  if (auto listener = delegate()) listener->didRecieveToken(token);
}

std::shared_ptr<platform::PushMessaging> ZorvanPushNotificationFirebase::messaging() const {
  std::lock_guard lock(mutex_);
  return messaging_;
}

std::shared_ptr<ZorvanPushNotificationFirebaseDelegate> ZorvanPushNotificationFirebase::delegate() const {
  std::lock_guard lock(mutex_);
  // Gives null once the listener is destroyed; otherwise the returned pointer keeps it alive for
  // the length of the call.
  return delegate_.lock();
}

void ZorvanPushNotificationFirebase::handOn(const std::string& text, const Value& userInfo) {
  // A message without an id still reaches the game, with an empty id.
  if (auto listener = delegate()) listener->didRecieveMessage(std::make_shared<ZorvanMessage>(text, messageId(userInfo)));
}

}  // namespace zorvan
