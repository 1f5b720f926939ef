#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "emulator/Service.h"

namespace zorvan::emulator {

// The publisher's account service ("<base>/account/api/" and "<base>/account-dev/api/"): guest
// accounts by device id, social accounts by provider token, session tokens, one-time web tokens,
// deletions and log uploads.
class AccountService final : public Service {
 public:
  struct Account {
    std::int64_t userGameId = 0;
    std::int64_t portalId = 0;  // 0 for a guest
    std::string displayName;
    std::optional<std::string> photo;
    std::string deviceId;
    std::vector<std::string> socialIds;  // "<provider>:<provider token>"
    bool banned = false;
    bool deleted = false;
    int progressResets = 0;
  };
  struct LogUpload {
    std::optional<std::int64_t> userGameId;
    std::optional<std::string> deviceId;
    std::string file;
  };

  // The error codes the service answers with.
  static constexpr std::int64_t kInvalidToken = 12;
  static constexpr std::int64_t kBadRequest = 400;
  static constexpr std::int64_t kUserBan = 20840;
  static constexpr std::int64_t kSocialIsAlreadyBusied = 2022790;
  static constexpr std::int64_t kTokenLifetime = 3600;

  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;

  // The account a valid session token belongs to.
  std::optional<std::int64_t> accountOfToken(const std::string& accessToken) const;
  std::optional<Account> account(std::int64_t userGameId) const;
  std::vector<Account> accounts() const;
  std::vector<LogUpload> logUploads() const;
  struct IssuedToken {
    std::string accessToken;
    std::int64_t expires = 0;
    std::int64_t expiresIn = 0;
  };
  // Signs a player of the own-account site in: the account of that login, made at the first sign-in;
  // when binding, the device's guest becomes that account (with its progress) if the login has none yet.
  IssuedToken signInOwnAccount(const std::string& login, const std::string& deviceId, bool isBinding);
  // Creates a guest account and a session token for it (tests that start signed in).
  std::string signInGuest(const std::string& deviceId);
  void setBanned(std::int64_t userGameId, bool banned);
  // The social sign-in takes only a provider token that this check accepts (the emulator's own
  // providers issued it); without a check every social token is refused.
  void setSocialTokenCheck(std::function<bool(const std::string& provider, const std::string& token)> check);

 private:
  Response signIn(const Request& request);
  Response userGame(const Request& request);
  Response logout(const Request& request);
  Response deleteAccount(const Request& request);
  Response unbind(const Request& request);
  Response flashToken(const Request& request);
  Response mobileLog(const Request& request);

  // Guarded by mutex_.
  Account* authorised(const Request& request);
  std::string issueToken(std::int64_t userGameId);
  Account& createAccount(const std::string& deviceId, bool guest);
  Account* findBySocialId(const std::string& socialId);
  Account* findGuest(const std::string& deviceId);

  mutable std::mutex mutex_;
  std::function<bool(const std::string& provider, const std::string& token)> socialTokenCheck_;
  std::map<std::int64_t, Account> accounts_;
  std::map<std::string, std::int64_t> tokens_;
  std::vector<LogUpload> logUploads_;
  std::int64_t nextUserGameId_ = 1001;
  std::int64_t nextPortalId_ = 501;
};

}  // namespace zorvan::emulator
