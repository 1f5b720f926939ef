#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/signin/BrowserAuthorization.h"
#include "platform/signin/OAuthError.h"
#include "platform/ui/Window.h"

namespace zorvan::platform {

// Sign in with Apple as the platform's authorisation controller offers it: a request for an Apple
// ID credential, a controller that performs it and tells its delegate. Here the controller runs
// Apple's web authorisation in the browser: the game's Services ID as the client, a state and a
// nonce per attempt, the requested scopes, and the answer posted (form_post) to the https address
// registered for the Services ID. That address is the game's own web site, which relays the posted
// fields to the application's URL scheme; the controller takes them from there and checks the
// identity token before handing it on.

enum class AppleIdScope { fullName, email };

struct AppleIdRequest {
  std::vector<AppleIdScope> requestedScopes;
};

struct AppleIdCredential {
  std::string user;                               // the token's "sub"
  std::optional<std::string> identityToken;       // the JWT's bytes
  std::optional<std::string> authorizationCode;
};

class AuthorizationControllerDelegate {
 public:
  virtual ~AuthorizationControllerDelegate() = default;
  virtual void authorizationDidComplete(const AppleIdCredential& credential) = 0;
  virtual void authorizationDidFail(const OAuthError& error) = 0;
};

class AuthorizationControllerPresentationContextProviding {
 public:
  virtual ~AuthorizationControllerPresentationContextProviding() = default;
  virtual std::shared_ptr<Window> presentationAnchor() = 0;
};

class AuthorizationController : public std::enable_shared_from_this<AuthorizationController> {
 public:
  static constexpr const char* kErrorDomain = "com.apple.AuthenticationServices.AuthorizationError";
  enum Code : std::int64_t { unknown = 1000, canceled = 1001, invalidResponse = 1002, notHandled = 1003, failed = 1004 };

  // Where the web authorisation runs: "<host>/auth/authorize"; the Services ID the identity token
  // must be issued for; the https address Apple posts the answer to (registered for the Services
  // ID); and the application's address the game's site relays the answer to.
  struct Endpoint {
    std::string authorizeAddress;
    std::string clientId;
    std::string redirectUri;
    std::string relayedTo;
  };

  AuthorizationController(std::vector<AppleIdRequest> requests, Endpoint endpoint);

  void setDelegate(std::weak_ptr<AuthorizationControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  void setPresentationContextProvider(std::weak_ptr<AuthorizationControllerPresentationContextProviding> provider) {
    presentationContextProvider_ = std::move(provider);
  }
  // Starts the authorisation; its outcome reaches the delegate once, on the main queue, while
  // the controller is kept.
  void performRequests();
  // Answers whether the URL was this authorisation's relayed answer.
  bool handleRedirect(const std::string& url);
  // Whether a failure is the end of an attempt that a newer sign-in replaced.
  static bool isReplaced(const OAuthError& error);

 private:
  void finish(const std::optional<BrowserAuthorization::Parameters>& parameters, const std::optional<OAuthError>& error,
              const std::string& nonce);
  void fail(std::int64_t code, const std::string& description);

  std::vector<AppleIdRequest> requests_;
  Endpoint endpoint_;
  std::weak_ptr<AuthorizationControllerDelegate> delegate_;
  std::weak_ptr<AuthorizationControllerPresentationContextProviding> presentationContextProvider_;
  std::shared_ptr<BrowserAuthorization> browser_ = std::make_shared<BrowserAuthorization>(kErrorDomain);
};

}  // namespace zorvan::platform
