/*
 * Runs one web sign-in from request to delegate. performRequests checks that it can start, makes a
 * fresh state and nonce, and hands the page address to the browser authorisation. The relayed
 * answer comes in through handleRedirect, and the browser authorisation's callback leads to
 * finish, which sorts it into failure or credential. The state goes to the browser authorisation,
 * while the nonce travels in the callback and is checked against the identity token. Outcomes are
 * posted to the main run loop, so the delegate is not called from inside these methods.
 */
#include "platform/signin/AppleIdAuthorization.h"

#include "platform/json/BoundedJson.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/signin/AppleIdentityToken.h"
#include "platform/signin/OAuthSecrets.h"
#include "platform/signin/RedirectParameters.h"
#include "platform/crypto/RandomBytes.h"
#include "platform/url/Url.h"

namespace zorvan::platform {

AuthorizationController::AuthorizationController(std::vector<AppleIdRequest> requests, Endpoint endpoint)
    : requests_(std::move(requests)), endpoint_(std::move(endpoint)) {}

void AuthorizationController::fail(std::int64_t code, const std::string& description) {
  // The task holds a weak delegate and its own copy of the error, not the controller: it can still
  // run after the controller is gone, and a delegate that has gone by then is simply not told.
  RunLoop::main().post([delegate = delegate_, error = OAuthError{kErrorDomain, code, description}] {
    if (auto d = delegate.lock()) d->authorizationDidFail(error);
  });
}

namespace {

// "https://<host>/...": Apple posts only to an https address with a host.
bool isHttpsAddress(const std::string& address) {
  auto url = Url::parse(address);
  return url && url->scheme() == "https" && url->host() && !url->host()->empty();
}

}  // namespace

bool AuthorizationController::isReplaced(const OAuthError& error) {
  // The domain is tested too, so an error raised under another domain does not count as a replaced
  // Apple sign-in.
  return error.domain == kErrorDomain && BrowserAuthorization::isReplaced(error);
}

void AuthorizationController::performRequests() {
  // A new attempt that cannot start still ends the one open before it.
  auto refuse = [this](std::int64_t code, const std::string& description) {
    BrowserAuthorization::endOpenAttempt();
    fail(code, description);
  };
  auto provider = presentationContextProvider_.lock();
  // The window only has to exist; it is not passed on to the browser.
  if (!provider || !provider->presentationAnchor()) {
    refuse(notHandled, "no window to present the sign-in from");
    return;
  }
  // The redirect address must be https with a host because Apple posts to it; the address relayed
  // to only has to be non-empty, as it may use the application's own scheme.
  if (endpoint_.clientId.empty() || !isHttpsAddress(endpoint_.redirectUri) || endpoint_.relayedTo.empty()) {
    refuse(notHandled, "the web sign-in needs the Services ID and an https redirect address registered for it");
    return;
  }
  const std::string state = randomUrlSafeText();
  const std::string nonce = randomUrlSafeText();
  // An empty text is taken as a failure to get random bytes. Going on would send a state or nonce
  // that ties the answer to nothing.
  if (state.empty() || nonce.empty()) {
    refuse(failed, "no randomness for the sign-in");
    return;
  }
  std::string scope;
  for (const auto& request : requests_) {
    for (auto requested : request.requestedScopes) {
      const char* word = requested == AppleIdScope::fullName ? "name" : "email";
      // Each word is added once, however many requests ask for it: {fullName, email} and {email}
      // give "name email". The substring search is enough because neither word contains the other.
      if (scope.find(word) == std::string::npos) scope += (scope.empty() ? "" : " ") + std::string(word);
    }
  }
  // Apple hands the name and e-mail only to a form post; the game's site relays it to the
  // application.
  std::vector<std::pair<std::string, std::string>> query = {{"client_id", endpoint_.clientId},
                                                            {"redirect_uri", endpoint_.redirectUri},
                                                            {"response_type", "code id_token"},
                                                            {"response_mode", "form_post"},
                                                            {"state", state},
                                                            {"nonce", nonce}};
  if (!scope.empty()) query.emplace_back("scope", scope);
  const std::string page = endpoint_.authorizeAddress + "?" + formQuery(query);
  // The callback holds the controller weakly, since the controller owns the browser authorisation
  // and a strong hold could keep both alive. The controller must therefore be owned by a
  // shared_ptr and kept until the answer comes; otherwise the lock fails and no outcome is
  // reported.
  browser_->start(endpoint_.relayedTo, page, state,
                  [weakSelf = weak_from_this(), nonce](const auto& parameters, const auto& error) {
                    if (auto self = weakSelf.lock()) self->finish(parameters, error, nonce);
                  });
}

bool AuthorizationController::handleRedirect(const std::string& url) { return browser_->handleRedirect(url); }

void AuthorizationController::finish(const std::optional<BrowserAuthorization::Parameters>& parameters,
                                     const std::optional<OAuthError>& browserError, const std::string& nonce) {
  // Tested first because the parameters are read below without a check: the callback must bring
  // them whenever it brings no error.
  if (browserError) {
    if (isReplaced(*browserError)) {
      // Posted unchanged, since isReplaced has to recognise it later; other browser errors keep
      // only their description and get the code failed.
      RunLoop::main().post([delegate = delegate_, error = *browserError] {
        if (auto d = delegate.lock()) d->authorizationDidFail(error);
      });
      return;
    }
    fail(failed, browserError->description.value_or(""));
    return;
  }
  auto value = [&](const char* name) -> std::optional<std::string> {
    auto it = parameters->find(name);
    // A field that is present but empty counts as missing, so an empty "error" does not end the
    // sign-in.
    return it == parameters->end() || it->second.empty() ? std::nullopt : std::optional(it->second);
  };
  if (auto reason = value("error")) {
    // This one reason means the user backed out and is reported as canceled; other reasons become
    // failed, with the reason as the description.
    fail(*reason == "user_cancelled_authorize" ? canceled : failed, *reason);
    return;
  }
  AppleIdCredential credential;
  credential.authorizationCode = value("code");
  credential.identityToken = value("id_token");
  if (credential.identityToken) {
    // The token is checked against this client, this attempt's nonce and the present time before
    // its claims are used, and a problem ends the sign-in without a credential.
    if (auto problem = identityTokenProblem(*credential.identityToken, endpoint_.clientId, nonce,
                                            clock()->secondsSince1970())) {
      fail(invalidResponse, *problem);
      return;
    }
    // The claims are the part between the first two dots: in "aaa.bbb.ccc" the dots are at 3 and
    // 7, so three characters from 4 give "bbb". If they cannot be decoded or are no object, the
    // user stays empty.
    const auto dot = credential.identityToken->find('.');
    const auto end = credential.identityToken->find('.', dot + 1);
    if (auto claims = base64UrlDecode(std::string_view(*credential.identityToken).substr(dot + 1, end - dot - 1))) {
      if (auto parsed = parseJson(*claims); parsed && parsed->is_object()) credential.user = parsed->value("sub", "");
    }
  }
  RunLoop::main().post([delegate = delegate_, credential] {
    if (auto d = delegate.lock()) d->authorizationDidComplete(credential);
  });
}

}  // namespace zorvan::platform
