#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "emulator/FirebaseProject.h"
#include "emulator/Service.h"

namespace zorvan::emulator {

// Firebase Installations ("<base>/installations/v1/projects/<project>/installations" and
// ".../installations/<fid>/authTokens:generate"): registers an installation under the fid the
// client made, answering a refresh token and an auth token, and issues new auth tokens to the
// holder of the refresh token. It refuses what the service refuses, in Google's error shape: a
// missing (403) or wrong (400) API key, another project (404), a malformed fid, another app id or
// auth version (400), an unknown installation (404) and a wrong refresh token (401).
class InstallationsService final : public Service {
 public:
  static constexpr const char* kTokenLifetime = "604800s";

  explicit InstallationsService(std::shared_ptr<const FirebaseProject> project);

  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;

  // Whether the auth token is a live one of that registered installation (what Remote Config
  // checks before it evaluates a percentage condition for it).
  bool authorizes(const std::string& fid, const std::string& authToken) const;
  // The installation is deleted: its tokens stop working and it is unknown from now on.
  void deleteInstallation(const std::string& fid);
  // Every auth token issued so far has expired.
  void expireAuthTokens();
  // Registrations and token generations answered with 200.
  int registrations() const;
  int generations() const;
  // Whether the text is a fid as the service takes it: 22 base64url characters, the first four bits 0111.
  static bool isValidFid(const std::string& fid);

 private:
  Response create(const Request& request);
  Response generate(const Request& request);
  // The API key's and the project's checks, common to both calls; none when they pass.
  std::optional<Response> refused(const Request& request) const;
  // A new auth token of the installation (under mutex_).
  std::string issueAuthToken(const std::string& fid);

  const std::shared_ptr<const FirebaseProject> project_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> refreshTokens_;  // fid -> refresh token
  std::map<std::string, std::string> authTokens_;     // live auth token -> fid
  int registrations_ = 0;
  int generations_ = 0;
};

}  // namespace zorvan::emulator
