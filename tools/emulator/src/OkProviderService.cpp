/*
 * Plays the OAuth authorization page of Odnoklassniki for the implicit flow. A request is checked
 * parameter by parameter, and then the configured outcome decides what goes into the fragment of a
 * redirect back to the application. Tokens handed out through issue() are the ones accepts() later
 * recognises.
 */
#include "emulator/SignInProviderService.h"

#include "RandomToken.h"
#include "RedirectText.h"

namespace zorvan::emulator {

void OkProviderService::mount(Routes& routes) {
  routes.add("GET", "/ok/oauth/authorize", [this](const Request& r) { return authorize(r); });
}

Json OkProviderService::settings(const std::string& baseUrl) const { return Json{{"okConnect", baseUrl + "/ok"}}; }

bool OkProviderService::accepts(const std::string& provider, const std::string& token) const {
  return provider == "odnoklassniki" && issued(token);
}

Response OkProviderService::authorize(const Request& request) {
  const auto clientId = request.queryItem("client_id");
  const auto redirectUri = request.queryItem("redirect_uri");
  const auto layout = request.queryItem("layout").value_or("w");
  // A page the browser shows: no redirect goes back to an address the application did not register.
  if (clientId != std::string(kAppId)) return Response::text("unknown application", "text/html", 400);
  if (redirectUri != "ok" + *clientId + "://authorize") return Response::text("redirect_uri mismatch", "text/html", 400);
  if (request.queryItem("response_type") != std::string("token")) return Response::text("response_type", "text/html", 400);
  if (layout != "w" && layout != "m" && layout != "a") return Response::text("layout", "text/html", 400);
  const std::string state = request.queryItem("state").value_or("");

  RedirectText fragment;
  switch (outcome()) {
    case SignInOutcome::grant:
      fragment.add("access_token", issue("ok-")).add("session_secret_key", randomToken(16)).add("expires_in", "3600");
      fragment.add("state", state);
      break;
    case SignInOutcome::refuse: fragment.add("error", "access_denied").add("state", state); break;
    // Closing the dialog and cancelling give the client the same answer.
    case SignInOutcome::closeDialog:
    case SignInOutcome::cancel: fragment.add("error", "user_cancelled").add("state", state); break;
    case SignInOutcome::error: fragment.add("error", "server_error").add("state", state); break;
    // The token is issued as in a grant, but the state is not the request's, so a client that
    // compares the two finds a mismatch.
    case SignInOutcome::wrongState:
      fragment.add("access_token", issue("ok-")).add("session_secret_key", randomToken(16)).add("state", "forged");
      break;
    // Looks like a success except that access_token is left out.
    case SignInOutcome::noToken: fragment.add("session_secret_key", randomToken(16)).add("state", state); break;
  }
  return Response::redirect(*redirectUri + "#" + fragment.text());
}

}  // namespace zorvan::emulator
