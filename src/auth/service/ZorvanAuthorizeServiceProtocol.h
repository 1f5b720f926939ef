#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <zorvan/Error.h>
#include <zorvan/ZorvanAccountData.h>
#include <zorvan/ZorvanToken.h>

#include "auth/service/ZorvanAuthorizeProtokol.h"
#include "auth/social/ZorvanSNType.h"

namespace zorvan {

// Where every sign-in attempt starts and ends.
class ZorvanAuthorizeServiceProtocol {
 public:
  using ErrorCompletion = std::function<void(const std::optional<Error>& error)>;
  using AccountCompletion =
      std::function<void(const std::optional<ZorvanAccountData>& account, const std::optional<Error>& error)>;
  using FlashTokenCompletion =
      std::function<void(const std::optional<std::string>& flashToken, const std::optional<Error>& error)>;

  virtual ~ZorvanAuthorizeServiceProtocol() = default;

  virtual void setClientId(const std::string& clientId) = 0;
  // From now on the service reports to the delegate (held weakly) and accepts sign-in commands.
  virtual void initialized(const std::shared_ptr<ZorvanAuthorizeProtokol>& delegate) = 0;
  virtual void startAuth() = 0;
  virtual void startBinding(bool isBinding) = 0;
  virtual void auth(ZorvanSNType snType) = 0;
  // False when it was refused (offline, not initialised): then nothing was cleared.
  virtual bool logout() = 0;
  virtual bool checkGuestSessionTimeout() = 0;
  virtual std::optional<ZorvanToken> loadToken() = 0;
  // The completion point of every sign-in attempt.
  virtual void authComplete(const std::optional<ZorvanToken>& token, const std::optional<Error>& error) = 0;
  virtual void authCanceled() = 0;
  virtual bool isAutoLogin() = 0;
  virtual bool loadGuest() = 0;
  virtual bool isLoggedIn() = 0;
  virtual std::optional<ZorvanAccountData> getAccount() = 0;
  virtual std::optional<ZorvanToken> getToken() = 0;
  // Checks the stored token with the account service; never completes when no token is stored.
  virtual void checkToken(ErrorCompletion completion) = 0;
  virtual void getAccount(const std::optional<ZorvanToken>& token, AccountCompletion callback) = 0;
  virtual void deleteAccount(const ZorvanToken& token, ErrorCompletion result) = 0;
  virtual void deleteProgresses(const ZorvanToken& token, ErrorCompletion result) = 0;
  virtual void getFlashToken(FlashTokenCompletion result) = 0;
};

}  // namespace zorvan
