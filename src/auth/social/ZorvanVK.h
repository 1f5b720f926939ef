#pragma once

#include <memory>
#include <mutex>

#include "auth/social/ZorvanVKProtocol.h"
#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/container/Lazy.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "network/api/ZorvanApiAuth.h"
#include "platform/signin/VkIdClient.h"
#include "presentation/router/ZorvanRouterProtocol.h"

namespace zorvan {

// Signs the player in with VK ID and exchanges the session's access token for the library's
// session token. Offered whenever "VKAppID" is configured.
class ZorvanVK : public ZorvanVKProtocol, public std::enable_shared_from_this<ZorvanVK> {
 public:
  bool didFinishLaunching(platform::Application& application, const std::optional<Value>& options) override;
  void openURL(const platform::Url& url) override;
  void authorize(bool isBinding, Result result) override;
  void logout() override;
  bool isEnabled() override;
  void setClientId(const std::string& clientId) override;

  // The process's client (tests look at its configuration).
  const platform::VkIdClient& client() const { return *client_; }

 private:
  void onAuthorized(const std::optional<platform::VkIdClient::UserSession>& session,
                    const std::optional<platform::OAuthError>& error);

  Lazy<ZorvanJsonConfigProtocol> jsonConfig_;
  Lazy<ZorvanApiAuth> apiAuth_;
  Lazy<ZorvanLoggerProtocol> logger_;
  Lazy<ZorvanRouterProtocol> router_;

  mutable std::mutex mutex_;  // guards the fields below; never held while calling out
  std::string clientId_;
  bool isBinding_ = false;
  std::optional<platform::VkIdClient::UserSession> session_;
  Result snResult_;
  std::shared_ptr<platform::VkIdClient> client_ = std::make_shared<platform::VkIdClient>();
};

}  // namespace zorvan
