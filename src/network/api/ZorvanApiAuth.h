#pragma once

#include <memory>
#include <optional>
#include <string>

#include <zorvan/ZorvanHttpConnectionProtocol.h>
#include <zorvan/ZorvanRequest.h>
#include <zorvan/ZorvanToken.h>

#include "core/config/ZorvanConfigProtocol.h"

namespace zorvan {

// Builds the requests of the publisher's account service; its caller runs them. The base address
// follows isDevMode() at every request.
class ZorvanApiAuth {
 public:
  ZorvanApiAuth(std::shared_ptr<ZorvanConfigProtocol> config, std::shared_ptr<ZorvanHttpConnectionProtocol> connection);
  virtual ~ZorvanApiAuth() = default;

  // The sign-in adapters build their social exchange with these.
  const std::shared_ptr<ZorvanConfigProtocol>& config() const { return config_; }
  const std::shared_ptr<ZorvanHttpConnectionProtocol>& connection() const { return connection_; }
  // The account service's base address for the current mode; ends with "/api/".
  std::string url() const;

  // POST "auth/signin" with grant_type "device": the guest sign-in.
  virtual std::shared_ptr<ZorvanRequest> signIn(const std::string& clientId, const std::string& deviceId);
  // DELETE "auth/logout".
  virtual std::shared_ptr<ZorvanRequest> logout(const ZorvanToken& token);
  // GET "auth/user_game", without "Authorization" when no token is given.
  virtual std::shared_ptr<ZorvanRequest> getAccount(const std::optional<ZorvanToken>& token);
  // POST "auth/mobile_flash" without a body: a one-time web token.
  virtual std::shared_ptr<ZorvanRequest> flashToken(const std::string& accessToken);
  // The multipart upload of the log file to "mobile_log"; run it with upload().
  virtual std::shared_ptr<ZorvanRequest> mobileLog(const std::string& filePath, const std::optional<ZorvanToken>& token);
  // DELETE "auth/user_game" with the client id.
  virtual std::shared_ptr<ZorvanRequest> deleteAccount(const std::string& clientId, const ZorvanToken& token);
  // DELETE "auth/user_game/unbind".
  virtual std::shared_ptr<ZorvanRequest> deleteProgresses(const ZorvanToken& token);

 private:
  std::shared_ptr<ZorvanConfigProtocol> config_;
  std::shared_ptr<ZorvanHttpConnectionProtocol> connection_;
};

}  // namespace zorvan
