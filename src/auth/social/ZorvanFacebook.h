#pragma once

#include <memory>
#include <mutex>

#include "auth/social/ZorvanFacebookProtocol.h"
#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/container/Lazy.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "core/storage/ZorvanStorageDataProtocol.h"
#include "network/api/ZorvanApiAuth.h"
#include "platform/signin/FacebookLoginClient.h"

namespace zorvan {

// Signs the player in with Facebook Login and exchanges its access token for the library's
// session token. Offered only when enabled, configured and the player's country is not "RU".
class ZorvanFacebook : public ZorvanFacebookProtocol, public std::enable_shared_from_this<ZorvanFacebook> {
 public:
  void requestGetToken(const std::string& token, Result result) override;
  void authorize(bool isBinding, Result result) override;
  void logout() override;
  bool isEnabled() override;
  void openURL(const platform::Url& url) override;
  bool didFinishLaunching(platform::Application& application, const std::optional<Value>& options) override;
  bool isEnabledInviteFriends() override;
  void setClientId(const std::string& clientId) override;

 private:
  std::string country();

  Lazy<ZorvanStorageDataProtocol> storageData_;
  Lazy<ZorvanJsonConfigProtocol> jsonConfig_;
  Lazy<ZorvanApiAuth> apiAuth_;
  Lazy<ZorvanLoggerProtocol> logger_;

  mutable std::mutex mutex_;  // guards the two fields below
  std::optional<std::string> clientId_;
  bool isBinding_ = false;
  std::shared_ptr<platform::FacebookLoginClient> client_ = std::make_shared<platform::FacebookLoginClient>();
};

}  // namespace zorvan
