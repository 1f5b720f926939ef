/*
 * Plays the Yandex OAuth flow in which the token comes straight back in the redirect, with no code
 * to exchange. After the client, address and response type are checked, outcome() selects what the
 * fragment carries. Tokens made by issue() are the ones accepts() later looks up.
 */
#include "emulator/SignInProviderService.h"

#include "RedirectText.h"

namespace zorvan::emulator {

void YandexProviderService::mount(Routes& routes) {
  routes.add("GET", "/yandex/authorize", [this](const Request& r) { return authorize(r); });
}

Json YandexProviderService::settings(const std::string& baseUrl) const {
  return Json{{"yandexOauth", baseUrl + "/yandex"}};
}

bool YandexProviderService::accepts(const std::string& provider, const std::string& token) const {
  return provider == "yandex" && issued(token);
}

Response YandexProviderService::authorize(const Request& request) {
  const auto clientId = request.queryItem("client_id");
  const auto redirectUri = request.queryItem("redirect_uri");
  if (clientId != std::string(kClientId)) return Response::text("unknown client", "text/html", 400);
  // The address must start with "yx", the client id and a colon. The client id was compared above,
  // so it is known to hold a value here.
  if (!redirectUri || redirectUri->rfind("yx" + *clientId + ":", 0) != 0) {
    return Response::text("redirect_uri is not registered", "text/html", 400);
  }
  if (request.queryItem("response_type") != std::string("token")) return Response::text("response_type", "text/html", 400);
  const std::string state = request.queryItem("state").value_or("");
  RedirectText fragment;
  switch (outcome()) {
    case SignInOutcome::grant:
      fragment.add("access_token", issue("ya-")).add("expires_in", "31536000").add("token_type", "bearer");
      fragment.add("state", state);
      break;
    case SignInOutcome::refuse:
      fragment.add("error", "access_denied").add("error_description", "the user refused").add("state", state);
      break;
    // Closing the dialog and cancelling give the same access_denied error as a refusal; only the
    // description differs.
    case SignInOutcome::closeDialog:
    case SignInOutcome::cancel:
      fragment.add("error", "access_denied").add("error_description", "the user cancelled").add("state", state);
      break;
    case SignInOutcome::error:
      fragment.add("error", "server_error").add("error_description", "try later").add("state", state);
      break;
    // The token is issued as in a grant, but the state is not the one sent, so a client that
    // compares states must reject the answer.
    case SignInOutcome::wrongState: fragment.add("access_token", issue("ya-")).add("state", "forged"); break;
    // Looks like a success with the right state but lacks access_token, which exercises the
    // client's handling of an incomplete answer.
    case SignInOutcome::noToken: fragment.add("token_type", "bearer").add("state", state); break;
  }
  // The result follows "#", not "?": a browser keeps the fragment to itself and does not send it
  // to a server.
  return Response::redirect(*redirectUri + "#" + fragment.text());
}

}  // namespace zorvan::emulator
