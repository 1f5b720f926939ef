#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "emulator/Service.h"

namespace zorvan::emulator {

// What a provider's sign-in page does with the next authorisations.
enum class SignInOutcome {
  grant,       // redirects back with a token (or a code)
  refuse,      // the player refused the permissions
  cancel,      // the player closed the page
  closeDialog, // the player cancelled the provider's own dialog: Facebook answers in a form of its
               // own; the others as for cancel
  error,       // the provider failed
  wrongState,  // redirects back with a state that is not the one sent
  noToken,     // redirects back without a token
};

// The common part of the emulated sign-in providers: the outcome the page plays, and the tokens
// the provider issued, which the account service's social sign-in accepts and nothing else.
class SignInProviderService : public Service {
 public:
  void setOutcome(SignInOutcome outcome);
  // Whether the account service may take this token under this provider value.
  virtual bool accepts(const std::string& provider, const std::string& token) const = 0;
  bool issued(const std::string& token) const;
  // A token as the provider's page would hand it out (tests that start signed in with it).
  virtual std::string grantToken() = 0;

 protected:
  SignInOutcome outcome() const;
  std::string issue(const std::string& prefix);
  // Takes a token made elsewhere as issued.
  void remember(const std::string& token);
  void revoke(const std::string& token);

  mutable std::mutex mutex_;

 private:
  SignInOutcome outcome_ = SignInOutcome::grant;
  std::set<std::string> issued_;
};

// OK's implicit flow ("<base>/ok/oauth/authorize"): the token in the redirect's fragment.
class OkProviderService final : public SignInProviderService {
 public:
  static constexpr const char* kAppId = "1234567";

  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;
  bool accepts(const std::string& provider, const std::string& token) const override;
  std::string grantToken() override { return issue("ok-"); }

 private:
  Response authorize(const Request& request);
};

// Yandex ID ("<base>/yandex/authorize"): with response_type "token" the token arrives in the
// redirect's fragment.
class YandexProviderService final : public SignInProviderService {
 public:
  static constexpr const char* kClientId = "yandex-demo-client";

  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;
  bool accepts(const std::string& provider, const std::string& token) const override;
  std::string grantToken() override { return issue("ya-"); }

 private:
  Response authorize(const Request& request);
};

// Facebook Login's dialog ("<base>/facebook/v18.0/dialog/oauth"): the token in the fragment,
// a refusal or an error in the query, followed by "#_=_" as Facebook appends it. The refusal and
// the cancel are Facebook's documented form, which carries no state; a cancel in the dialog is
// the form seen in the field, "error_code=4201" with the state.
class FacebookProviderService final : public SignInProviderService {
 public:
  static constexpr const char* kAppId = "3141592653";

  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;
  bool accepts(const std::string& provider, const std::string& token) const override;
  std::string grantToken() override { return issue("fb-"); }

 private:
  Response dialog(const Request& request);
};

// VK ID's authorisation-code flow with PKCE ("<base>/vk/authorize", "/vk/oauth2/auth",
// "/vk/oauth2/logout"): the code comes back in the redirect's query and is exchanged once, by the
// verifier whose S256 challenge the page was given, for the client, device and address it was
// issued to. Logging out revokes the token.
class VkProviderService final : public SignInProviderService {
 public:
  static constexpr const char* kAppId = "51234567";

  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;
  bool accepts(const std::string& provider, const std::string& token) const override;
  std::string grantToken() override { return issue("vk-"); }
  // Code exchanges refused (wrong verifier, used or unknown code, another client or device).
  int refusedExchanges() const;

 private:
  struct PendingCode {
    std::string challenge, clientId, deviceId, redirectUri;
  };
  Response authorize(const Request& request);
  Response exchange(const Request& request);
  Response logout(const Request& request);

  std::map<std::string, PendingCode> codes_;
  int refusedExchanges_ = 0;
};

// Sign in with Apple's web authorisation ("<base>/apple/auth/authorize") for a web Services ID:
// the page takes only the registered Services ID and an https redirect address on the domain
// registered for it, refuses the response modes Apple refuses (query with an identity token; any
// mode but form_post with the name or e-mail scope), and answers a form post with a page whose form
// posts the code, an identity token carrying the request's nonce, the state and (on the first
// authorisation of a user only) the user's name and e-mail to that address. The game's own web
// site is played here too: "<base>/game-site" stands for "https://games.example", and its relay
// page hands the posted fields to the application's URL scheme in a redirect's fragment.
class AppleProviderService final : public SignInProviderService {
 public:
  static constexpr const char* kServicesId = "com.example.demo.signin";
  static constexpr const char* kSiteDomain = "games.example";
  static constexpr const char* kRelayAddress = "https://games.example/apple-relay";
  static constexpr const char* kRelayedTo = "com.example.demo://apple-sign-in";

  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;
  bool accepts(const std::string& provider, const std::string& token) const override;
  std::string grantToken() override;
  // The identity token the page hands out (tests that forge a variant of it).
  static std::string identityToken(const Json& claims);
  // Where the game's site ("https://games.example") is served here.
  static std::string siteAddress(const std::string& baseUrl) { return baseUrl + "/game-site"; }

 private:
  Response authorize(const Request& request);
  Response relay(const Request& request);

  std::set<std::string> authorizedUsers_;  // guarded by mutex_
};

}  // namespace zorvan::emulator
