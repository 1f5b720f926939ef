#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <zorvan/Error.h>

#include "platform/http/HttpClient.h"
#include "platform/secrets/SecretValues.h"

namespace zorvan::platform {

class SecureStore;
class UserDefaults;

// Where and as which app the installation is registered.
struct FirebaseInstallationsOptions {
  std::string baseUrl;  // the service's address, ending with "/"
  std::string apiKey;
  std::string appId;      // "1:<project number>:ios:<hex>"
  std::string projectId;  // used when the app id carries no project number
  std::string bundleId;   // sent as X-Ios-Bundle-Identifier when set (a key restricted to the app)
  std::shared_ptr<SecureStore> secureStore;  // none: the standard store
  std::shared_ptr<UserDefaults> defaults;    // where the device's proposed fid lives; none: the standard defaults
};

// The registered installation as its users send it: its fid and a live auth token.
struct FirebaseInstallationAuth {
  std::string fid;
  std::string authToken;
};

// The application's Firebase installation: registered once with the Installations service (under
// the fid this device made, or the one the service answers instead), its fid, refresh token and
// auth token with the token's expiry kept in the secure store and read off the caller's thread at
// the first request. A token with less than an hour left is replaced through the refresh token;
// when the service no longer knows the installation (401, 404) it is registered anew. A new
// registration is on disk before it is handed out. Requests made while one is under way wait for
// its answer; completions run on the HTTP client's thread or a background thread. The tokens it
// holds are masked in every log line.
class FirebaseInstallationsClient : public std::enable_shared_from_this<FirebaseInstallationsClient> {
 public:
  using Completion =
      std::function<void(const std::optional<FirebaseInstallationAuth>& installation, const std::optional<Error>& error)>;

  static constexpr const char* kErrorDomain = "com.firebase.installations";
  static constexpr std::int64_t kErrorServer = 1;
  static constexpr std::int64_t kErrorInvalidAnswer = 2;
  static constexpr const char* kEntry = "firebase_installation";  // secure store
  static constexpr const char* kSdkVersion = "zorvan";

  explicit FirebaseInstallationsClient(FirebaseInstallationsOptions options, std::shared_ptr<HttpClient> http = nullptr);

  void installation(Completion completion);

 private:
  struct Kept {
    std::string fid;
    std::string refreshToken;
    std::string authToken;
    double expiresAt = 0;  // seconds since 1970
  };
  enum class Step { create, generate };

  void proceed();
  void load();  // the kept installation, once
  void send(Step step, const std::optional<Kept>& kept);
  void finish(Step step, const Kept& sent, const HttpResult& result);
  void keep(const Kept& installation);
  void forget();
  void answer(const std::optional<Kept>& installation, const std::optional<Error>& error);
  // Under mutex_.
  void maskLocked();

  const FirebaseInstallationsOptions options_;
  const std::shared_ptr<HttpClient> http_;
  mutable std::mutex mutex_;
  bool loaded_ = false;
  std::shared_ptr<SecureStore> store_;
  std::string proposedFid_;
  std::optional<Kept> kept_;
  std::unique_ptr<SecretValues::Scope> masked_;  // the kept tokens
  bool busy_ = false;
  std::vector<Completion> waiting_;
};

}  // namespace zorvan::platform
