#include "emulator/SignInProviderService.h"

#include <chrono>
#include <sstream>

#include "Base64Url.h"
#include "RandomToken.h"
#include "RedirectText.h"

namespace zorvan::emulator {
namespace {

std::int64_t secondsNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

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

bool hasWord(const std::string& list, const std::string& word) {
  std::istringstream words(list);
  for (std::string w; words >> w;) {
    if (w == word) return true;
  }
  return false;
}

}  // namespace

void AppleProviderService::mount(Routes& routes) {
  routes.add("GET", "/apple/auth/authorize", [this](const Request& r) { return authorize(r); });
}

Json AppleProviderService::settings(const std::string& baseUrl) const { return Json{{"appleId", baseUrl + "/apple"}}; }

bool AppleProviderService::accepts(const std::string& provider, const std::string& token) const {
  return provider == "apple" && issued(token);
}

std::string AppleProviderService::identityToken(const Json& claims) {
  const Json header{{"alg", "RS256"}, {"kid", "emulator"}};
  return base64Url(header.dump()) + "." + base64Url(claims.dump()) + "." + base64Url(randomToken(64));
}

std::string AppleProviderService::grantToken() {
  const std::string token = identityToken(claimsFor("com.example.demo", randomToken(16)));
  remember(token);
  return token;
}

Response AppleProviderService::authorize(const Request& request) {
  const auto clientId = request.queryItem("client_id").value_or("");
  const auto redirectUri = request.queryItem("redirect_uri");
  if (clientId.empty() || !redirectUri || redirectUri->rfind(clientId + "://", 0) != 0) {
    return Response::json(Json{{"error", "invalid_client"}}, 400);
  }
  const std::string responseType = request.queryItem("response_type").value_or("");
  const std::string mode = request.queryItem("response_mode").value_or("query");
  const std::string scope = request.queryItem("scope").value_or("");
  const bool wantsIdToken = hasWord(responseType, "id_token");
  if (!hasWord(responseType, "code")) return Response::json(Json{{"error", "unsupported_response_type"}}, 400);
  if ((wantsIdToken && mode == "query") || ((hasWord(scope, "name") || hasWord(scope, "email")) && mode != "form_post")) {
    return Response::json(Json{{"error", "invalid_request"}, {"error_description", "Invalid response mode"}}, 400);
  }
  if (mode == "form_post") return Response::json(Json{{"error", "invalid_request"}, {"error_description", "form_post"}}, 400);
  const std::string state = request.queryItem("state").value_or("");
  const std::string nonce = request.queryItem("nonce").value_or("");
  auto newIdToken = [&] {
    const std::string token = identityToken(claimsFor(clientId, nonce));
    remember(token);
    return token;
  };
  auto newCode = [] {
    std::string code = "c";
    return code.append(randomToken());
  };
  RedirectText answer;
  switch (outcome()) {
    case SignInOutcome::grant:
      answer.add("code", newCode());
      if (wantsIdToken) answer.add("id_token", newIdToken());
      answer.add("state", state);
      break;
    case SignInOutcome::refuse: answer.add("error", "access_denied").add("state", state); break;
    case SignInOutcome::cancel: answer.add("error", "user_cancelled_authorize").add("state", state); break;
    case SignInOutcome::error: answer.add("error", "server_error").add("state", state); break;
    case SignInOutcome::wrongState:
      answer.add("code", newCode()).add("id_token", newIdToken()).add("state", "forged");
      break;
    case SignInOutcome::noToken: answer.add("code", newCode()).add("state", state); break;
  }
  return Response::redirect(*redirectUri + (mode == "fragment" ? "#" : "?") + answer.text());
}

}  // namespace zorvan::emulator
