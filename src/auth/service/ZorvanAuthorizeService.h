#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include <zorvan/ZorvanConnectionManagerProtocol.h>
#include <zorvan/ZorvanRequest.h>

#include "auth/service/ZorvanAuthorizeServiceProtocol.h"
#include "auth/social/ZorvanSNManager.h"
#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/container/Lazy.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "core/storage/ZorvanStorageDataProtocol.h"
#include "network/api/ZorvanApiAuth.h"
#include "presentation/router/ZorvanRouterProtocol.h"
#include "telemetry/achievements/ZorvanAchievement.h"
#include "telemetry/crash/ZorvanCrashReportProtocol.h"

namespace zorvan {

// Where every sign-in attempt starts and ends. The session token and the account live in
// storage; the service keeps only its client id, its listener and a few flags. Results reach
// the listener (the facade) and the router on the main queue.
class ZorvanAuthorizeService : public ZorvanAuthorizeServiceProtocol,
                               public std::enable_shared_from_this<ZorvanAuthorizeService> {
 public:
  void setClientId(const std::string& clientId) override;
  void initialized(const std::shared_ptr<ZorvanAuthorizeProtokol>& delegate) override;
  void startAuth() override;
  void startBinding(bool isBinding) override;
  void auth(ZorvanSNType snType) override;
  bool logout() override;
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
  bool isBinding() const { return isBinding_.load(); }
  std::shared_ptr<ZorvanAchievement> achievements() const;

 private:
  // The connection refusal (9), then the initialisation refusal (7); true when one was reported.
  bool refused();
  void guestSignIn();
  void sendAccountRequest(const ZorvanToken& token, AccountCompletion completion);
  void report(const std::optional<ZorvanToken>& token, const std::optional<Error>& error);
  void stampLastInit();
  double lastInit();
  std::shared_ptr<ZorvanAuthorizeProtokol> delegate() const;

  Lazy<ZorvanRouterProtocol> router_;
  Lazy<ZorvanCrashReportProtocol> crash_;
  Lazy<ZorvanLoggerProtocol> logger_;
  Lazy<ZorvanApiAuth> api_;
  Lazy<ZorvanStorageDataProtocol> storageData_;
  Lazy<ZorvanConnectionManagerProtocol> connectionManager_;
  Lazy<ZorvanSNManager> snManager_;
  Lazy<ZorvanJsonConfigProtocol> jsonConfig_;

  mutable std::mutex mutex_;  // guards the three fields below; never held while calling out
  std::optional<std::string> clientId_;
  std::shared_ptr<ZorvanAchievement> achievements_;
  std::weak_ptr<ZorvanAuthorizeProtokol> delegate_;
  std::atomic<bool> isInitialized_{false};
  std::atomic<bool> isBinding_{false};
};

}  // namespace zorvan
