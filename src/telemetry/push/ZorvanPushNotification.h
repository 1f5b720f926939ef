#pragma once

#include <atomic>
#include <mutex>
#include <optional>

#include <zorvan/ZorvanAccountData.h>

#include "auth/service/ZorvanAuthorizeServiceProtocol.h"
#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/container/Lazy.h"
#include "telemetry/firebase/ZorvanDBFirebaseProtocol.h"
#include "telemetry/push/ZorvanPushNotificationFirebaseDelegate.h"
#include "telemetry/push/ZorvanPushNotificationProtocol.h"

namespace zorvan {

// The push service: decides once per launch from ZorvanPushNotificationEnabled whether push is
// on, starts the messaging bridge, hands every message to the game's callback, and writes the
// device's registration token to "users_tokens"/<user game id> once both the token and the
// signed-in account are known (at start, when the token arrives, and at a sign-in).
class ZorvanPushNotification : public ZorvanPushNotificationProtocol,
                               public ZorvanPushNotificationFirebaseDelegate,
                               public std::enable_shared_from_this<ZorvanPushNotification> {
 public:
  static constexpr const char* kTokensTable = "users_tokens";

  void didFinishLaunching(platform::Application& application, MessageCallback callback) override;
  void didReceiveRemoteNotification(const Value& payload, FetchCompletion completionHandler) override;
  void bindToDbWriting() override;
  void writeToDb(const std::string& field, const std::string& token) override;
  void didRecieveMessage(const std::shared_ptr<ZorvanMessage>& message) override;
  void didRecieveToken(const std::string& token) override;
  // A player signed in: the token, when known, is written under the account.
  virtual void didSignIn(const ZorvanAccountData& account);

  // False until start has read the switch.
  bool enabled() const { return enabled_.load(); }
  std::shared_ptr<ZorvanPushNotificationFirebaseProtocol> pushNotification() const { return pushNotification_.get(); }
  std::optional<std::string> firebaseToken() const;

 private:
  Lazy<ZorvanPushNotificationFirebaseProtocol> pushNotification_;
  Lazy<ZorvanDBFirebaseProtocol> db_;
  Lazy<ZorvanJsonConfigProtocol> config_;
  Lazy<ZorvanAuthorizeServiceProtocol> auth_;
  std::atomic<bool> enabled_{false};
  mutable std::mutex mutex_;
  MessageCallback callback_;
  std::optional<std::string> firebaseToken_;
};

}  // namespace zorvan
