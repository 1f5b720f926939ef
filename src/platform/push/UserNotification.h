#pragma once

#include <string>

#include <zorvan/Value.h>

namespace zorvan::platform {

// What a notification shows, and the payload that came with it.
class NotificationContent {
 public:
  std::string title;
  std::string body;
  Value userInfo = Value::object();
};

// A notification the system delivered to the application.
class UserNotification {
 public:
  std::string identifier;
  NotificationContent content;
};

inline constexpr const char* kDefaultNotificationActionIdentifier = "com.apple.UNNotificationDefaultActionIdentifier";

// The player's answer to a notification: opening it, by default.
class UserNotificationResponse {
 public:
  UserNotification notification;
  std::string actionIdentifier = kDefaultNotificationActionIdentifier;
};

// Authorisation options, and what a notification shown while the application is in front uses.
inline constexpr unsigned kNotificationBadge = 1;
inline constexpr unsigned kNotificationSound = 2;
inline constexpr unsigned kNotificationAlert = 4;

}  // namespace zorvan::platform
