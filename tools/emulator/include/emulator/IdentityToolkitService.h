#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "emulator/FirebaseProject.h"
#include "emulator/Service.h"

namespace zorvan::emulator {

// Firebase Authentication: anonymous sign-up ("<base>/identitytoolkit/v1/accounts:signUp") and
// the token refresh ("<base>/securetoken/v1/token"), by the service's rules: the API key is
// required (and, once restricted to a bundle, the X-Ios-Bundle-Identifier header naming it); the
// sign-up takes JSON, the refresh a form; anonymous sign-ups are limited per client address; a
// refresh token is refused with the service's codes once its user is disabled (USER_DISABLED),
// deleted (USER_NOT_FOUND) or its tokens revoked (TOKEN_EXPIRED), and an unknown one with
// INVALID_REFRESH_TOKEN, each as a 400 with Identity Toolkit's error body. ID tokens stop being
// valid when their lifetime has passed. A 503 or any other failure is told through the emulator's
// faults.
class IdentityToolkitService final : public Service {
 public:
  // The service's own limit on anonymous sign-ups from one address (per hour).
  static constexpr int kDefaultSignUpsPerHour = 100;

  explicit IdentityToolkitService(std::shared_ptr<const FirebaseProject> project);

  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;

  // The lifetime ("expiresIn") of the ID tokens issued from now on.
  void setTokenLifetime(int seconds);
  // Every ID token issued so far stops being valid; refresh tokens stay good.
  void expireIdTokens();
  // The uid whose ID token this is, while it is valid.
  std::optional<std::string> userOf(const std::string& idToken) const;
  // When a valid ID token stops being valid.
  std::optional<std::chrono::steady_clock::time_point> expiryOf(const std::string& idToken) const;

  // The users signed up so far, oldest first (deleted ones included).
  std::vector<std::string> users() const;
  // From now on the user's refresh tokens are refused: USER_DISABLED, USER_NOT_FOUND, TOKEN_EXPIRED.
  void disableUser(const std::string& uid);
  void deleteUser(const std::string& uid);
  void revokeRefreshTokens(const std::string& uid);
  // Anonymous sign-ups allowed per client address within an hour (TOO_MANY_ATTEMPTS_TRY_LATER after).
  void setSignUpLimit(int perHour);
  // The API key accepts only requests whose X-Ios-Bundle-Identifier names this bundle (403
  // otherwise); empty lifts the restriction.
  void restrictKeyToBundle(const std::string& bundleIdentifier);

  int signUpCount() const;
  int refreshCount() const;

 private:
  enum class UserState { active, disabled, deleted, revoked };
  struct IdToken {
    std::string uid;
    std::chrono::steady_clock::time_point expiresAt;
  };

  Response signUp(const Request& request);
  Response refresh(const Request& request);
  // The key's refusal of the request, if any.
  std::optional<Response> keyRefusal(const Request& request) const;
  std::string issueIdToken(const std::string& uid);  // under mutex_

  const std::shared_ptr<const FirebaseProject> project_;
  mutable std::mutex mutex_;
  std::map<std::string, IdToken> idTokens_;
  std::map<std::string, std::string> refreshTokens_;  // refresh token -> uid
  std::vector<std::string> order_;                      // uids, oldest first
  std::map<std::string, UserState> users_;
  std::map<std::string, std::deque<std::chrono::steady_clock::time_point>> signUpsByAddress_;
  int signUpLimit_ = kDefaultSignUpsPerHour;
  std::string restrictedToBundle_;
  int lifetime_ = 3600;
  int signUps_ = 0;
  int refreshes_ = 0;
};

}  // namespace zorvan::emulator
