#pragma once

#include <memory>
#include <string>

namespace zorvan {

class ZorvanMessage;

// Hears the messaging bridge: received messages and the device's push registration token.
class ZorvanPushNotificationFirebaseDelegate {
 public:
  virtual ~ZorvanPushNotificationFirebaseDelegate() = default;
  virtual void didRecieveMessage(const std::shared_ptr<ZorvanMessage>& message) = 0;
  virtual void didRecieveToken(const std::string& token) = 0;
};

}  // namespace zorvan
