#pragma once

#include <atomic>
#include <mutex>

#include "auth/service/ZorvanAuthorizeServiceProtocol.h"

namespace zorvan {

// Stand-in until the sign-in service is built: it answers as an offline device does. Sign-in,
// binding and sign-out are refused with the connection error (code 9), nobody is signed in, and
// account requests fail the same way. Every call is recorded in the stand-in journal.
class ZorvanAuthorizeService : public ZorvanAuthorizeServiceProtocol {
 public:
  void setClientId(const std::string& clientId) override;
  void initialized(const std::shared_ptr<ZorvanAuthorizeProtokol>& delegate) override;
  void startAuth() override;
  void startBinding(bool isBinding) override;
  void auth(ZorvanSNType snType) override;
  void logout() override;
  bool checkGuestSessionTimeout() override;
  std::optional<ZorvanToken> loadToken() override;
  void authComplete(const std::optional<ZorvanToken>& token, const std::optional<Error>& error) override;
  void authCanceled() override;
  bool isAutoLogin() override;
  bool loadGuest() override;
  bool isLoggedIn() override;
  std::optional<ZorvanAccountData> getAccount() override;
  std::optional<ZorvanToken> getToken() override;
  void checkToken(ErrorCompletion completion) override;
  void getAccount(const std::optional<ZorvanToken>& token, AccountCompletion callback) override;
  void deleteAccount(const ZorvanToken& token, ErrorCompletion result) override;
  void deleteProgresses(const ZorvanToken& token, ErrorCompletion result) override;
  void getFlashToken(FlashTokenCompletion result) override;

  std::optional<std::string> clientId() const;
  bool isInitialized() const { return isInitialized_.load(); }

 protected:
  // The facade, while it lives.
  std::shared_ptr<ZorvanAuthorizeProtokol> delegate() const;
  // Reports the offline refusal of a sign-in command to the delegate.
  void refuseOffline();

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> clientId_;
  std::weak_ptr<ZorvanAuthorizeProtokol> delegate_;
  std::atomic<bool> isInitialized_{false};
};

}  // namespace zorvan
