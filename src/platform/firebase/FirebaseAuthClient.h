#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <zorvan/Error.h>

#include "platform/http/HttpClient.h"

namespace zorvan::platform {

// The signed-in Firebase user: an anonymous account with its ID token and refresh token.
struct FirebaseUser {
  std::string uid;
  std::string idToken;
  std::string refreshToken;
  double expiresAt = 0;  // seconds since 1970
};

// Firebase Authentication over Identity Toolkit (anonymous sign-up) and Secure Token (refresh).
// One user per client, kept in memory; a sign-in while a user is signed in answers that user,
// its ID token refreshed first when it is about to expire. Requests made while one is under way
// wait for its answer. Completions run on the HTTP client's thread or a background thread.
class FirebaseAuthClient : public std::enable_shared_from_this<FirebaseAuthClient> {
 public:
  struct Options {
    std::string identityToolkitUrl;  // ends with "/"
    std::string secureTokenUrl;      // ends with "/"
    std::string apiKey;
  };
  using Completion = std::function<void(const std::optional<FirebaseUser>& user, const std::optional<Error>& error)>;

  static constexpr const char* kErrorDomain = "FIRAuthErrorDomain";

  explicit FirebaseAuthClient(Options options, std::shared_ptr<HttpClient> http = nullptr);

  void signInAnonymously(Completion completion);
  // The user with a fresh ID token: refreshed now when forced or about to expire.
  void currentUser(bool forceRefresh, Completion completion);
  std::optional<FirebaseUser> user() const;

 private:
  enum class Step { none, signUp, refresh };
  void start(Step step, const std::string& refreshToken);
  void finish(Step step, const HttpResult& result);
  void answer(const std::optional<FirebaseUser>& user, const std::optional<Error>& error);

  const Options options_;
  const std::shared_ptr<HttpClient> http_;
  mutable std::mutex mutex_;
  std::optional<FirebaseUser> user_;
  bool busy_ = false;
  std::vector<Completion> waiting_;
};

}  // namespace zorvan::platform
