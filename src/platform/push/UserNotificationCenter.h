#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <zorvan/Error.h>

#include "platform/defaults/UserDefaults.h"
#include "platform/http/HttpClient.h"
#include "platform/push/UserNotification.h"

namespace zorvan::platform {

class UserNotificationCenter;

// Hears the notifications the system hands the application: one arriving while it is in front,
// and the player's opening of one (also the one that launched it).
class UserNotificationCenterDelegate {
 public:
  using PresentationCompletion = std::function<void(unsigned options)>;
  virtual ~UserNotificationCenterDelegate() = default;
  virtual void willPresent(UserNotificationCenter& center, const UserNotification& notification,
                           PresentationCompletion completion) = 0;
  virtual void didReceive(UserNotificationCenter& center, const UserNotificationResponse& response,
                          std::function<void()> completion) = 0;
};

// The system's notification centre for the application: the notification permission and the
// delivery of notifications to its delegate. The player's answer to the permission prompt comes
// from a setting (a fixed answer) or a permission service asked over HTTP (GET <url> answering
// {"granted": true | false} or {"error": "<text>"}); a decided answer is kept in the user defaults
// and given again without asking.
class UserNotificationCenter : public std::enable_shared_from_this<UserNotificationCenter> {
 public:
  struct Prompt {
    bool granted = true;  // used without a url
    std::string url;
  };
  using AuthorizationCompletion = std::function<void(bool granted, const std::optional<Error>& error)>;
  static constexpr const char* kDecisionKey = "notification_authorization_granted";
  static constexpr const char* kErrorDomain = "UNErrorDomain";

  UserNotificationCenter(std::shared_ptr<UserDefaults> defaults, Prompt prompt, std::shared_ptr<HttpClient> http = nullptr);
  // ZORVAN_PUSH_PERMISSION: "granted", "denied", or the permission service's http(s) address;
  // granted when unset.
  static Prompt promptFromEnvironment();

  // Held weakly.
  void setDelegate(const std::shared_ptr<UserNotificationCenterDelegate>& delegate);
  std::shared_ptr<UserNotificationCenterDelegate> delegate() const;

  // The completion runs on another thread, never the caller's.
  void requestAuthorization(unsigned options, AuthorizationCompletion completion);
  // The decided answer; none while the player was never asked.
  std::optional<bool> authorization() const;

  // The system delivers a notification on the main queue: while the application runs, to
  // willPresent; when the player opened it (at launch, too), to didReceive as a response.
  void deliver(UserNotification notification, bool opened);

 private:
  const std::shared_ptr<UserDefaults> defaults_;
  const Prompt prompt_;
  const std::shared_ptr<HttpClient> http_;
  mutable std::mutex mutex_;
  std::weak_ptr<UserNotificationCenterDelegate> delegate_;
};

// The process's notification centre (the standard user defaults and the environment's prompt).
std::shared_ptr<UserNotificationCenter> userNotificationCenter();
void setUserNotificationCenter(std::shared_ptr<UserNotificationCenter> center);

}  // namespace zorvan::platform
