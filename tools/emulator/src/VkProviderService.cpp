/*
 * Plays the VK ID sign-in flow with an authorization code and PKCE. The authorize step checks the
 * request, keeps the challenge with a new code and redirects back with the result that outcome()
 * selects. The exchange step consumes that code, compares the verifier and the request fields with
 * what was kept, and issues an access token, which accepts() recognises and logout revokes.
 * Pending codes and the count of refused exchanges are shared between requests under the mutex.
 */
#include "emulator/SignInProviderService.h"

#include <strings.h>

#include "Base64Url.h"
#include "RandomToken.h"
#include "RedirectText.h"

namespace zorvan::emulator {
namespace {

Response oauthError(const std::string& error, const std::string& description, int status = 400) {
  return Response::json(Json{{"error", error}, {"error_description", description}}, status);
}

}  // namespace

void VkProviderService::mount(Routes& routes) {
  routes.add("GET", "/vk/authorize", [this](const Request& r) { return authorize(r); });
  routes.add("POST", "/vk/oauth2/auth", [this](const Request& r) { return exchange(r); });
  routes.add("POST", "/vk/oauth2/logout", [this](const Request& r) { return logout(r); });
}

Json VkProviderService::settings(const std::string& baseUrl) const { return Json{{"vkId", baseUrl + "/vk"}}; }

// The provider name must carry the application id after the colon; the bare prefix is not enough.
bool VkProviderService::accepts(const std::string& provider, const std::string& token) const {
  return provider == std::string("vkontakte:") + kAppId && issued(token);
}

int VkProviderService::refusedExchanges() const {
  std::lock_guard lock(mutex_);
  return refusedExchanges_;
}

Response VkProviderService::authorize(const Request& request) {
  const auto clientId = request.queryItem("client_id");
  const auto redirectUri = request.queryItem("redirect_uri");
  // Until the client and the redirect address are checked, errors are shown as a page, since there
  // is no verified address to redirect to.
  if (clientId != std::string(kAppId)) return Response::text("unknown application", "text/html", 400);
  // rfind with position 0 tests for a prefix only. The scheme must be "vk" followed by the client
  // id, so an address of another application is refused.
  if (!redirectUri || redirectUri->rfind("vk" + *clientId + "://", 0) != 0) {
    return Response::text("redirect_uri is not a trusted address", "text/html", 400);
  }
  if (request.queryItem("response_type") != std::string("code")) return Response::text("response_type", "text/html", 400);
  const auto challenge = request.queryItem("code_challenge");
  const auto method = request.queryItem("code_challenge_method");
  // A SHA-256 hash has 32 bytes, which base64url without padding writes in 43 characters. The
  // method name may be in either case.
  if (!challenge || challenge->size() != 43 || !method || strcasecmp(method->c_str(), "s256") != 0) {
    return Response::text("code_challenge with method s256 is required", "text/html", 400);
  }
  const std::string state = request.queryItem("state").value_or("");
  const std::string deviceId = "dev-" + randomToken(16);
  // Called only in the outcomes that return a code, so a refused or cancelled sign-in leaves no
  // pending entry. The entry keeps all that the exchange must match later.
  auto newCode = [&] {
    std::string code = "vkc-" + randomToken();
    std::lock_guard lock(mutex_);
    codes_[code] = PendingCode{*challenge, *clientId, deviceId, *redirectUri};
    return code;
  };
  RedirectText query;
  switch (outcome()) {
    case SignInOutcome::grant:
      query.add("code", newCode()).add("state", state).add("device_id", deviceId).add("type", "code_v2");
      break;
    case SignInOutcome::refuse:
      query.add("error", "access_denied").add("error_description", "the user refused").add("state", state);
      break;
    case SignInOutcome::closeDialog:
    case SignInOutcome::cancel:
      query.add("error", "user_cancelled").add("error_description", "the user closed the page").add("state", state);
      break;
    case SignInOutcome::error:
      query.add("error", "server_error").add("error_description", "try later").add("state", state);
      break;
    // The code is real and can be exchanged; only the state differs, so the client has to notice
    // the mismatch itself.
    case SignInOutcome::wrongState: query.add("code", newCode()).add("state", "forged").add("device_id", deviceId); break;
    case SignInOutcome::noToken: query.add("state", state).add("device_id", deviceId); break;
  }
  // An address that already has a query is extended with "&", so its own parameters survive.
  const char separator = redirectUri->find('?') == std::string::npos ? '?' : '&';
  return Response::redirect(*redirectUri + separator + query.text());
}

Response VkProviderService::exchange(const Request& request) {
  // The form body has the syntax of a query string, so it is put in the query of a scratch request
  // and read with queryItem.
  Request form;
  form.query = request.body;
  // Takes the mutex itself, so it must be called only after the block that looks up the code has
  // released it. An unsupported grant_type does not go through here and is not counted.
  auto refuse = [this](const std::string& description) {
    std::lock_guard lock(mutex_);
    ++refusedExchanges_;
    return oauthError("invalid_grant", description);
  };
  if (form.queryItem("grant_type") != std::string("authorization_code")) {
    return oauthError("unsupported_grant_type", "grant_type");
  }
  const auto code = form.queryItem("code").value_or("");
  const auto verifier = form.queryItem("code_verifier").value_or("");
  std::optional<PendingCode> pending;
  {
    std::lock_guard lock(mutex_);
    // A code is good for one exchange, whatever its outcome.
    if (auto it = codes_.find(code); it != codes_.end()) {
      // Copied before the erase, which invalidates the iterator. The checks below then work on the
      // copy without the lock.
      pending = it->second;
      codes_.erase(it);
    }
  }
  if (!pending) return refuse("the code is unknown or used");
  // PKCE allows verifiers of 43 to 128 characters. The hash of the verifier, encoded as base64url,
  // must equal the challenge sent to authorize.
  if (verifier.size() < 43 || verifier.size() > 128 || base64Url(sha256(verifier)) != pending->challenge) {
    return refuse("the code verifier does not match the challenge");
  }
  // A missing field counts as a mismatch, because an empty optional equals no string.
  if (form.queryItem("client_id") != pending->clientId || form.queryItem("device_id") != pending->deviceId ||
      form.queryItem("redirect_uri") != pending->redirectUri) {
    return refuse("the code was issued to another client, device or address");
  }
  // Only the access token goes through issue(); the refresh and id tokens are random text that is
  // not recorded here.
  return Response::json(Json{{"access_token", issue("vk-")},
                             {"refresh_token", "vkr-" + randomToken()},
                             {"id_token", "vki-" + randomToken()},
                             {"token_type", "Bearer"},
                             {"expires_in", 3600},
                             {"user_id", 7700001},
                             {"state", form.queryItem("state").value_or("")},
                             {"scope", "vkid.personal_info"}});
}

Response VkProviderService::logout(const Request& request) {
  Request form;
  form.query = request.body;
  const auto token = form.queryItem("access_token").value_or("");
  // The client id is read from the URL and the token from the body. After the revoke below, a
  // second logout with the same token is meant to end here with 401.
  if (request.queryItem("client_id") != std::string(kAppId) || !issued(token)) {
    return oauthError("invalid_token", "the token is not valid", 401);
  }
  revoke(token);
  return Response::json(Json{{"response", 1}});
}

}  // namespace zorvan::emulator
