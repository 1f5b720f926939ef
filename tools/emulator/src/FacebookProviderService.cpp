/*
 * Plays Facebook's OAuth dialog without showing a page: a valid request is answered at once with a
 * redirect back to the app. The preset outcome decides what the redirect carries, with tokens in
 * the fragment and failures in the query. Tokens handed out here are the ones accepts later
 * recognises.
 */
#include "emulator/SignInProviderService.h"

#include "RedirectText.h"

namespace zorvan::emulator {
namespace {
// Facebook appends it to every redirect that carries no fragment of its own.
constexpr const char* kEmptyFragment = "#_=_";
}  // namespace

void FacebookProviderService::mount(Routes& routes) {
  // The version part takes any whole number, so v12.0 and v19.0 both reach the dialog.
  routes.add("GET", "/facebook/v[0-9]+\\.0/dialog/oauth", [this](const Request& r) { return dialog(r); });
}

Json FacebookProviderService::settings(const std::string& baseUrl) const {
  return Json{{"facebookWww", baseUrl + "/facebook"}};
}

bool FacebookProviderService::accepts(const std::string& provider, const std::string& token) const {
  return provider == "facebook" && issued(token);
}

Response FacebookProviderService::dialog(const Request& request) {
  const auto clientId = request.queryItem("client_id");
  const auto redirectUri = request.queryItem("redirect_uri");
  // A missing client_id also compares unequal, which is why it can be dereferenced below.
  if (clientId != std::string(kAppId)) return Response::text("unknown application", "text/html", 400);
  if (!redirectUri || redirectUri->rfind("fb" + *clientId + "://", 0) != 0) {
    return Response::text("redirect_uri is not a valid OAuth redirect", "text/html", 400);
  }
  if (request.queryItem("response_type") != std::string("token")) return Response::text("response_type", "text/html", 400);
  const std::string state = request.queryItem("state").value_or("");
  RedirectText text;
  switch (outcome()) {
    case SignInOutcome::grant:
      // The fragment starts with "#" and carries its own content, so kEmptyFragment is not added.
      text.add("access_token", issue("fb-")).add("expires_in", "5183944").add("state", state);
      return Response::redirect(*redirectUri + "#" + text.text());
    case SignInOutcome::refuse:
    case SignInOutcome::cancel:
      // Facebook does not echo the state here.
      text.add("error_reason", "user_denied").add("error", "access_denied");
      text.add("error_description", "Permissions error");
      return Response::redirect(*redirectUri + "?" + text.text() + kEmptyFragment);
    case SignInOutcome::closeDialog:
      text.add("error_code", "4201").add("error_message", "User canceled the Dialog flow").add("state", state);
      return Response::redirect(*redirectUri + "?" + text.text() + kEmptyFragment);
    case SignInOutcome::error:
      text.add("error", "server_error").add("error_description", "try later").add("state", state);
      return Response::redirect(*redirectUri + "?" + text.text() + kEmptyFragment);
    case SignInOutcome::wrongState:
      // A real token with a state that is not the caller's, so a client that compares states has
      // to reject it.
      text.add("access_token", issue("fb-")).add("expires_in", "5183944").add("state", "forged");
      return Response::redirect(*redirectUri + "#" + text.text());
    case SignInOutcome::noToken:
      // Looks like a success but has no access_token, to exercise that branch of the client.
      text.add("expires_in", "5183944").add("state", state);
      return Response::redirect(*redirectUri + "#" + text.text());
  }
  return Response::text("unreachable", "text/html", 500);
}

}  // namespace zorvan::emulator
