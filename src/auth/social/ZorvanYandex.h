#pragma once

#include <memory>
#include <mutex>

#include "auth/social/ZorvanYandexProtocol.h"
#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/container/Lazy.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "network/api/ZorvanApiAuth.h"
#include "platform/signin/YandexIdClient.h"
#include "presentation/router/ZorvanRouterProtocol.h"

namespace zorvan {

// Signs the player in with Yandex ID and exchanges the login result's token for the library's
// session token. Without "ZorvanYandexClientID" it does nothing at all.
class ZorvanYandex : public ZorvanYandexProtocol, public std::enable_shared_from_this<ZorvanYandex> {
 public:
  void authorize(bool isBinding, Result result) override;
  void logout() override;
  bool isEnabled() override;
  void openURL(const platform::Url& url) override;
  bool didFinishLaunching(platform::Application& application, const std::optional<Value>& options) override;
  bool isEnabledSendPost() override { return false; }
  void setClientId(const std::string& clientId) override;

 private:
  void onLoginResult(const platform::YandexIdClient::LoginResult& result);

  Lazy<ZorvanLoggerProtocol> logger_;
  Lazy<ZorvanRouterProtocol> router_;
  Lazy<ZorvanJsonConfigProtocol> jsonConfig_;
  Lazy<ZorvanApiAuth> apiAuth_;

  mutable std::mutex mutex_;  // guards the fields below; never held while calling out
  bool isBinding_ = false;
  std::optional<std::string> clientId_;
  Result result_;
  std::shared_ptr<platform::YandexIdClient> client_ = std::make_shared<platform::YandexIdClient>();
};

}  // namespace zorvan
