/*
 * Builds the authorisation page's address, hands it with a fresh state to the browser step, and
 * sorts the returned parameters into a token pair or a failure. authorize() tests the state and
 * the addresses before start(), so a bad configuration fails through the callback with no page
 * opened. Later outcomes arrive in the callback given to start(), which passes a redirect's
 * parameters on to finish(). Errors the provider reports carry the API domain, the others the SDK
 * domain.
 */
#include "platform/signin/OKConnection.h"

#include "platform/signin/OAuthSecrets.h"
#include "platform/signin/RedirectParameters.h"
#include "platform/url/PercentEncoding.h"
#include "platform/url/Url.h"

namespace zorvan::platform {
namespace {

// The OK client's encoding: unreserved characters and these stay as they are.
std::string okEncode(const std::string& text) { return percentEncode(text, "@!$'()*,;:/?"); }

OAuthError failure(const char* domain, std::int64_t code, std::optional<std::string> description) {
  return OAuthError{domain, code, std::move(description)};
}

}  // namespace

OKConnection::OKConnection(OKSDKInitSettings settings, std::string authorizeAddress)
    : settings_(std::move(settings)),
      authorizeAddress_(std::move(authorizeAddress)),
      oauthRedirectScheme_("ok" + settings_.appId.value_or("")),
      oauthRedirectUri_(oauthRedirectScheme_ + "://authorize"),
      // OK's own parser reads the fragment, and sends an error back without the state.
      browser_(std::make_shared<BrowserAuthorization>(
          kSdkDomain, BrowserAuthorization::Options{RedirectPart::fragmentElseQuery,
                                                    BrowserAuthorization::Options::ErrorState::mayBeMissing})) {}

std::string OKConnection::authorizationQuery(const std::string& clientId, const std::string& redirectUri,
                                             const std::vector<std::string>& scope, const std::string& state) {
  std::string joined;
  for (const auto& entry : scope) {
    // okEncode() keeps ';' as it is, so the scopes {"A", "B"} appear in the query as scope=A;B.
    if (!joined.empty()) joined += ';';
    joined += entry;
  }
  const std::pair<const char*, std::string> pairs[] = {
      {"response_type", "token"}, {"client_id", clientId}, {"redirect_uri", redirectUri},
      {"layout", "a"},            {"scope", joined},       {"state", state},
  };
  std::string query;
  // '&' and '=' are not among the characters okEncode() keeps, so one inside a value cannot split
  // or add a pair.
  for (const auto& [name, value] : pairs) query += okEncode(name) + "=" + okEncode(value) + "&";
  return query;
}

void OKConnection::authorize(const std::vector<std::string>& scope, Success success, Failure error) {
  const std::string state = randomUrlSafeText();
  const std::string query = authorizationQuery(settings_.appId.value_or(""), oauthRedirectUri_, scope, state);
  // Parses the query behind a fixed address, so a failure of the query (code 4) can be told from
  // one of the configured page address (code 7). No attempt may start with an empty state.
  if (state.empty() || !Url::parse("okauth://authorize?" + query)) {
    if (error) error(failure(kSdkDomain, 4, "Invalid OAuth URL"));
    return;
  }
  const std::string address = authorizeAddress_ + "?" + query;
  if (!settings_.appId || settings_.appId->empty() || !Url::parse(address)) {
    // This path never reaches start(), which would have ended the attempt still open in the
    // process, so that is done here.
    BrowserAuthorization::endOpenAttempt();
    if (error) error(failure(kSdkDomain, 7, "URL is nil!"));
    return;
  }
  // The reference is weak because a strong one would form a cycle through browser_ and its pending
  // attempt. The failure branch needs no client, so it still reports while this one is being
  // destroyed.
  browser_->start(oauthRedirectUri_, address, state,
                  [weakSelf = weak_from_this(), success = std::move(success), error = std::move(error)](
                      const auto& parameters, const auto& browserError) {
                    if (browserError) {
                      if (!error) return;
                      if (browserError->code == BrowserAuthorization::kPageNotOpened) {
                        // Nothing can show the page: the attempt ends here.
                        error(failure(kSdkDomain, 7, "URL is nil!"));
                      } else {
                        error(*browserError);
                      }
                      return;
                    }
                    if (auto self = weakSelf.lock()) self->finish(*parameters, success, error);
                  });
}

void OKConnection::finish(const BrowserAuthorization::Parameters& parameters, const Success& success,
                          const Failure& error) {
  auto value = [&](const char* name) -> std::optional<std::string> {
    auto it = parameters.find(name);
    return it == parameters.end() ? std::nullopt : std::optional(it->second);
  };
  // The provider's error first: OK may send it without the state.
  if (auto reason = value("error")) {
    if (error) error(failure(kApiDomain, -1, *reason));
    return;
  }
  auto token = value("access_token");
  auto secret = value("session_secret_key");
  if (token && secret) {
    if (success) success({*token, *secret});
    return;
  }
  // Names the missing half, the token first: with neither present the text is "No access token".
  if (error) error(failure(kSdkDomain, 7, token ? "No secret key" : "No access token"));
}

bool OKConnection::handleRedirect(const std::string& url) {
  // The address alone decides the answer: it is true even with no attempt pending, when browser_
  // itself answers false.
  if (addressPart(url) != oauthRedirectUri_) return false;
  browser_->handleRedirect(url);
  return true;
}

// A pending attempt's failure callback receives kCancelled during this call.
void OKConnection::cancel() { browser_->cancel(); }

void OKConnection::clearSession() {
  std::lock_guard lock(mutex_);
  accessToken_.reset();
  accessTokenSecretKey_.reset();
}

}  // namespace zorvan::platform
