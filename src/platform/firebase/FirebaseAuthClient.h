#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <zorvan/Error.h>

#include "platform/http/HttpClient.h"
#include "platform/runtime/Clock.h"

namespace zorvan::platform {

class SecureStore;
class UserDefaults;

// The signed-in Firebase user: an anonymous account with its ID token and refresh token.
struct FirebaseUser {
  std::string uid;
  std::string idToken;     // empty until the first refresh of a user kept from an earlier launch
  std::string refreshToken;
  double expiresAt = 0;  // seconds since 1970
};

// Firebase Authentication over Identity Toolkit (anonymous sign-up) and Secure Token (refresh).
// One anonymous user per application, kept across launches: its refresh token in the secure store,
// its uid in user defaults (both read off the caller's thread at the first request). A sign-in while
// a user is kept answers that user, its ID token refreshed first when missing or about to expire.
// The user is given up, and a new one signed up, only when the service refuses its refresh token
// for good (TOKEN_EXPIRED, USER_DISABLED, USER_NOT_FOUND, INVALID_REFRESH_TOKEN); a transport
// failure, a 5xx, a 429 or too many sign-ups is tried again after a wait that doubles, and after
// the last try the waiting callers hear the error (the wait still holds for the next request).
// Each transient failure is logged with the wait. A new user's refresh token is on disk before the
// user is handed out. Requests made while one is
// under way wait for its answer. Completions run on the HTTP client's thread or a background
// thread. Every request carries the application's bundle identifier (X-Ios-Bundle-Identifier),
// which a key restricted to the application requires.
class FirebaseAuthClient : public std::enable_shared_from_this<FirebaseAuthClient> {
 public:
  struct Retry {
    Duration firstDelay = seconds(1);
    Duration maximumDelay = seconds(60);
    int attempts = 5;  // per request, the first included
  };
  struct Options {
    std::string identityToolkitUrl;  // ends with "/"
    std::string secureTokenUrl;      // ends with "/"
    std::string apiKey;
    std::optional<std::string> bundleIdentifier;  // none: the application's own
    std::shared_ptr<SecureStore> secureStore;     // none: the standard store
    std::shared_ptr<UserDefaults> defaults;       // none: the standard defaults
    Retry retry;
  };
  using Completion = std::function<void(const std::optional<FirebaseUser>& user, const std::optional<Error>& error)>;

  static constexpr const char* kErrorDomain = "FIRAuthErrorDomain";
  static constexpr const char* kRefreshTokenEntry = "firebase_auth_refresh_token";  // secure store
  static constexpr const char* kUidKey = "firebase_auth_uid";                       // user defaults

  explicit FirebaseAuthClient(Options options, std::shared_ptr<HttpClient> http = nullptr);

  void signInAnonymously(Completion completion);
  // The user with a fresh ID token: refreshed now when forced or about to expire.
  void currentUser(bool forceRefresh, Completion completion);
  // The user as known now (none before the kept one has been read).
  std::optional<FirebaseUser> user() const;

 private:
  enum class Step { signUp, refresh };
  void proceed(bool forceRefresh);
  void load();  // the kept user, once
  void attempt(Step step);
  void start(Step step, const std::string& refreshToken);
  void finish(Step step, const HttpResult& result);
  // A transient failure: tried again after the growing wait, or the error answered after the last try.
  void retryLater(Step step, const Error& error, const std::string& why);
  void signedIn(const FirebaseUser& user, bool newRefreshToken);
  void forget();
  void answer(const std::optional<FirebaseUser>& user, const std::optional<Error>& error);

  const Options options_;
  const std::shared_ptr<HttpClient> http_;
  mutable std::mutex mutex_;
  bool loaded_ = false;
  std::shared_ptr<SecureStore> secureStore_;
  std::shared_ptr<UserDefaults> defaults_;
  std::string bundleIdentifier_;
  std::optional<FirebaseUser> user_;
  bool busy_ = false;
  std::vector<Completion> waiting_;
  int attemptsLeft_ = 0;      // of the request under way
  Duration delay_{0};         // the wait after the next transient failure; grows until a success
  TimePoint notBefore_{};     // no request before this, after a transient failure
};

}  // namespace zorvan::platform
