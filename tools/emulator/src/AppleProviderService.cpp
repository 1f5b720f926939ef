/*
 * Plays Apple's web sign-in: authorize() checks the request, builds the answer for the current
 * outcome() and sends it to the redirect address as a query, a fragment or a self-submitting form.
 * relay() takes such a form post and hands its fields to the application in a fragment. Identity
 * tokens go through remember() before they leave, and accepts() later asks issued() about them.
 * The users who have already authorised are shared between requests and guarded by mutex_.
 */
#include "emulator/SignInProviderService.h"

#include <chrono>
#include <sstream>

#include "Base64Url.h"
#include "HtmlText.h"
#include "RandomToken.h"
#include "RedirectText.h"

namespace zorvan::emulator {
namespace {

std::int64_t secondsNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The subject depends on the client ID alone, so repeated sign-ins look like one and the same
// user. The token expires 600 seconds after this call.
Json claimsFor(const std::string& clientId, const std::string& nonce) {
  const auto now = secondsNow();
  return Json{{"iss", "https://appleid.apple.com"},
              {"aud", clientId},
              {"sub", "001234.emulator." + clientId},
              {"iat", now},
              {"exp", now + 600},
              {"nonce", nonce},
              {"nonce_supported", true}};
}

// Compares whole words split at white space, so "code id_token" and "id_token code" both hold
// "code", while "codes" does not. An empty list holds nothing.
bool hasWord(const std::string& list, const std::string& word) {
  std::istringstream words(list);
  for (std::string w; words >> w;) {
    if (w == word) return true;
  }
  return false;
}

// Apple's answer to a form_post request: a page whose form the browser submits at once.
Response formPostPage(const std::string& action, const std::vector<std::pair<std::string, std::string>>& fields) {
  // Names and values sit inside double-quoted attributes, so they are escaped: the "user" field is
  // JSON, and its first quote would otherwise end the value.
  std::string page = "<html><body onload=\"document.forms[0].submit()\"><form method=\"post\" action=\"" +
                     escapeHtml(action) + "\">";
  for (const auto& [name, value] : fields) {
    page += "<input type=\"hidden\" name=\"" + escapeHtml(name) + "\" value=\"" + escapeHtml(value) + "\">";
  }
  return Response::text(page + "</form></body></html>");
}

// "https://<registered domain>/...": the only addresses Apple posts to for the Services ID.
bool onRegisteredDomain(const std::string& address) {
  const std::string origin = std::string("https://") + AppleProviderService::kSiteDomain;
  // The origin must be followed by a slash or by nothing. A prefix test alone would accept a
  // longer host name that merely begins with the domain.
  return address.rfind(origin, 0) == 0 && (address.size() == origin.size() || address[origin.size()] == '/');
}

}  // namespace

void AppleProviderService::mount(Routes& routes) {
  routes.add("GET", "/apple/auth/authorize", [this](const Request& r) { return authorize(r); });
  routes.add("POST", "/game-site/apple-relay", [this](const Request& r) { return relay(r); });
}

Json AppleProviderService::settings(const std::string& baseUrl) const { return Json{{"appleId", baseUrl + "/apple"}}; }

bool AppleProviderService::accepts(const std::string& provider, const std::string& token) const {
  return provider == "apple" && issued(token);
}

// The third part is random text and no signature over the other two, so a token is recognised by
// having been issued here, not by checking RS256. It also keeps tokens with equal claims apart.
std::string AppleProviderService::identityToken(const Json& claims) {
  const Json header{{"alg", "RS256"}, {"kid", "emulator"}};
  return base64Url(header.dump()) + "." + base64Url(claims.dump()) + "." + base64Url(randomToken(64));
}

std::string AppleProviderService::grantToken() {
  const std::string token = identityToken(claimsFor(kServicesId, randomToken(16)));
  remember(token);
  return token;
}

Response AppleProviderService::authorize(const Request& request) {
  const auto clientId = request.queryItem("client_id").value_or("");
  const auto redirectUri = request.queryItem("redirect_uri").value_or("");
  // A wrong client or address is answered directly as JSON; redirecting would mean using an
  // address that has not been accepted.
  if (clientId != kServicesId) return Response::json(Json{{"error", "invalid_client"}}, 400);
  if (!onRegisteredDomain(redirectUri)) {
    return Response::json(Json{{"error", "invalid_request"}, {"error_description", "Invalid web redirect url."}}, 400);
  }
  const std::string responseType = request.queryItem("response_type").value_or("");
  const std::string mode = request.queryItem("response_mode").value_or("query");
  const std::string scope = request.queryItem("scope").value_or("");
  const bool wantsIdToken = hasWord(responseType, "id_token");
  if (!hasWord(responseType, "code")) return Response::json(Json{{"error", "unsupported_response_type"}}, 400);
  // An id_token may not travel in a query, and name or e-mail need form_post. "code id_token"
  // without a response_mode falls to the default "query" and so gets 400.
  if ((mode != "query" && mode != "fragment" && mode != "form_post") || (wantsIdToken && mode == "query") ||
      ((hasWord(scope, "name") || hasWord(scope, "email")) && mode != "form_post")) {
    return Response::json(Json{{"error", "invalid_request"}, {"error_description", "Invalid response mode"}}, 400);
  }
  const std::string state = request.queryItem("state").value_or("");
  const std::string nonce = request.queryItem("nonce").value_or("");
  const Json claims = claimsFor(clientId, nonce);
  auto newIdToken = [&] {
    const std::string token = identityToken(claims);
    remember(token);
    return token;
  };
  auto newCode = [] {
    std::string code = "c";
    return code.append(randomToken());
  };
  std::vector<std::pair<std::string, std::string>> answer;
  switch (outcome()) {
    case SignInOutcome::grant:
      answer.emplace_back("code", newCode());
      if (wantsIdToken) answer.emplace_back("id_token", newIdToken());
      answer.emplace_back("state", state);
      break;
    case SignInOutcome::refuse: answer = {{"error", "access_denied"}, {"state", state}}; break;
    case SignInOutcome::closeDialog:
    case SignInOutcome::cancel: answer = {{"error", "user_cancelled_authorize"}, {"state", state}}; break;
    case SignInOutcome::error: answer = {{"error", "server_error"}, {"state", state}}; break;
    case SignInOutcome::wrongState:
      // Complete except for the state, which no longer repeats the request's; the id_token is
      // there even if it was not asked for.
      answer = {{"code", newCode()}, {"id_token", newIdToken()}, {"state", "forged"}};
      break;
    case SignInOutcome::noToken: answer = {{"code", newCode()}, {"state", state}}; break;
  }
  if (mode == "form_post") {
    // The user's name and e-mail go with the first authorisation of a user only.
    const std::string user = claims.value("sub", "");
    bool first;
    {
      std::lock_guard lock(mutex_);
      // A refusal stops at the left side of the test and does not use up the user's first
      // authorisation. A code does, even when no scope asks for name or e-mail. Looking and
      // inserting in one step under the lock lets just one of two parallel requests be first.
      first = answer.front().first == "code" && authorizedUsers_.insert(user).second;
    }
    if (first && (hasWord(scope, "name") || hasWord(scope, "email"))) {
      Json details = Json::object();
      if (hasWord(scope, "name")) details["name"] = Json{{"firstName", "Emma"}, {"lastName", "Player"}};
      if (hasWord(scope, "email")) details["email"] = "emma.player@privaterelay.appleid.com";
      answer.emplace_back("user", details.dump());
    }
    return formPostPage(redirectUri, answer);
  }
  RedirectText text;
  for (const auto& [name, value] : answer) text.add(name, value);
  return Response::redirect(redirectUri + (mode == "fragment" ? "#" : "?") + text.text());
}

Response AppleProviderService::relay(const Request& request) {
  // The game's page takes what Apple posted and opens the application with it.
  RedirectText text;
  for (const auto& [name, value] : formFields(request.body)) text.add(name, value);
  return Response::redirect(std::string(kRelayedTo) + "#" + text.text());
}

}  // namespace zorvan::emulator
