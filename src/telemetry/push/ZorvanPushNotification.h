#pragma once

#include <atomic>
#include <mutex>
#include <optional>

#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/container/Lazy.h"
#include "telemetry/push/ZorvanPushNotificationFirebaseDelegate.h"
#include "telemetry/push/ZorvanPushNotificationProtocol.h"

namespace zorvan {

// The push service. Stand-in until the push work: it reads the switch
// ZorvanPushNotificationEnabled and starts the messaging bridge as the real service does, but
// writes no token to the database. Every call is recorded in the stand-in journal.
class ZorvanPushNotification : public ZorvanPushNotificationProtocol,
                               public ZorvanPushNotificationFirebaseDelegate,
                               public std::enable_shared_from_this<ZorvanPushNotification> {
 public:
  void didFinishLaunching(platform::Application& application, MessageCallback callback) override;
  void didReceiveRemoteNotification(const Value& payload, FetchCompletion completionHandler) override;
  void bindToDbWriting() override;
  void writeToDb(const std::string& field, const std::string& token) override;
  void didRecieveMessage(const std::shared_ptr<ZorvanMessage>& message) override;
  void didRecieveToken(const std::string& token) override;

  // False until start has read the switch.
  bool enabled() const { return enabled_.load(); }
  std::shared_ptr<ZorvanPushNotificationFirebaseProtocol> pushNotification() const { return pushNotification_.get(); }

 private:
  Lazy<ZorvanPushNotificationFirebaseProtocol> pushNotification_;
  Lazy<ZorvanJsonConfigProtocol> config_;
  std::atomic<bool> enabled_{false};
  std::mutex mutex_;
  MessageCallback callback_;
  std::optional<std::string> firebaseToken_;
};

}  // namespace zorvan
