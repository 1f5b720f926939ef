#pragma once

#include <functional>
#include <memory>
#include <string>

#include <zorvan/Value.h>

#include "telemetry/push/ZorvanPushNotificationFirebaseProtocol.h"

namespace zorvan {

// The push service: decides whether push is on, starts the messaging bridge, hands messages on.
class ZorvanPushNotificationProtocol {
 public:
  using MessageCallback = std::function<void(const std::shared_ptr<ZorvanMessage>& message)>;
  using FetchCompletion = ZorvanPushNotificationFirebaseProtocol::FetchCompletion;

  virtual ~ZorvanPushNotificationProtocol() = default;
  virtual void didFinishLaunching(platform::Application& application, MessageCallback callback) = 0;
  virtual void didReceiveRemoteNotification(const Value& payload, FetchCompletion completionHandler) = 0;
  virtual void bindToDbWriting() = 0;
  virtual void writeToDb(const std::string& field, const std::string& token) = 0;
};

}  // namespace zorvan
