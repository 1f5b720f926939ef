#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "emulator/FirebaseProject.h"
#include "emulator/Service.h"

namespace zorvan::emulator {

// Firebase Authentication: anonymous sign-up ("<base>/identitytoolkit/v1/accounts:signUp") and
// the token refresh ("<base>/securetoken/v1/token"). Tests decide how long ID tokens live and
// can end them all, so a client has to refresh.
class IdentityToolkitService final : public Service {
 public:
  explicit IdentityToolkitService(std::shared_ptr<const FirebaseProject> project);

  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;

  // The lifetime ("expiresIn") of the ID tokens issued from now on.
  void setTokenLifetime(int seconds);
  // Every ID token issued so far stops being valid; refresh tokens stay good.
  void expireIdTokens();
  // The uid whose ID token this is, while it is valid.
  std::optional<std::string> userOf(const std::string& idToken) const;
  int signUpCount() const;
  int refreshCount() const;

 private:
  Response signUp(const Request& request);
  Response refresh(const Request& request);
  std::string issueIdToken(const std::string& uid);  // under mutex_

  const std::shared_ptr<const FirebaseProject> project_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> idTokens_;       // valid ID token -> uid
  std::map<std::string, std::string> refreshTokens_;  // refresh token -> uid
  int lifetime_ = 3600;
  int signUps_ = 0;
  int refreshes_ = 0;
};

}  // namespace zorvan::emulator
