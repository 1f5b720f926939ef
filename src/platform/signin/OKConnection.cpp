#include "platform/signin/OKConnection.h"

#include "platform/application/UrlOpener.h"
#include "platform/runtime/RunLoop.h"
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
      oauthRedirectUri_(oauthRedirectScheme_ + "://authorize") {}

std::string OKConnection::authorizationQuery(const std::string& clientId, const std::string& redirectUri,
                                             const std::vector<std::string>& scope, const std::string& state) {
  std::string joined;
  for (const auto& entry : scope) {
    if (!joined.empty()) joined += ';';
    joined += entry;
  }
  const std::pair<const char*, std::string> pairs[] = {
      {"response_type", "token"}, {"client_id", clientId}, {"redirect_uri", redirectUri},
      {"layout", "a"},            {"scope", joined},       {"state", state},
  };
  std::string query;
  for (const auto& [name, value] : pairs) query += okEncode(name) + "=" + okEncode(value) + "&";
  return query;
}

void OKConnection::authorize(const std::vector<std::string>& scope, Success success, Failure error) {
  const std::string state = randomUrlSafeText();
  const std::string query = authorizationQuery(settings_.appId.value_or(""), oauthRedirectUri_, scope, state);
  if (state.empty() || !Url::parse("okauth://authorize?" + query)) {
    if (error) error(failure(kSdkDomain, 4, "Invalid OAuth URL"));
    return;
  }
  const std::string address = authorizeAddress_ + "?" + query;
  const bool formed = settings_.appId && !settings_.appId->empty() && Url::parse(address).has_value();
  {
    std::lock_guard lock(mutex_);
    pending_ = Attempt{state, std::move(success), std::move(error)};
  }
  if (!formed) {
    if (auto attempt = takeAttempt(); attempt && attempt->error) attempt->error(failure(kSdkDomain, 7, "URL is nil!"));
    return;
  }
  RunLoop::main().post([weakSelf = weak_from_this(), address] {
    auto self = weakSelf.lock();
    if (!self || urlOpener()->open(address)) return;
    // Nothing can show the page: the attempt ends here.
    if (auto attempt = self->takeAttempt(); attempt && attempt->error) {
      attempt->error(failure(kSdkDomain, 7, "URL is nil!"));
    }
  });
}

std::optional<OKConnection::Attempt> OKConnection::takeAttempt() {
  std::lock_guard lock(mutex_);
  return std::exchange(pending_, std::nullopt);
}

bool OKConnection::handleRedirect(const std::string& url) {
  if (addressPart(url) != oauthRedirectUri_) return false;
  auto attempt = takeAttempt();
  if (!attempt) return true;
  const auto parameters = redirectParameters(url);
  auto value = [&](const char* name) -> std::optional<std::string> {
    auto it = parameters.find(name);
    return it == parameters.end() ? std::nullopt : std::optional(it->second);
  };
  if (value("state") != attempt->state) {
    if (attempt->error) attempt->error(failure(kSdkDomain, 7, "State mismatch"));
    return true;
  }
  if (auto reason = value("error")) {
    if (attempt->error) attempt->error(failure(kApiDomain, -1, *reason));
    return true;
  }
  auto token = value("access_token");
  auto secret = value("session_secret_key");
  if (token && secret) {
    if (attempt->success) attempt->success({*token, *secret});
    return true;
  }
  if (attempt->error) attempt->error(failure(kSdkDomain, 7, token ? "No secret key" : "No access token"));
  return true;
}

void OKConnection::cancel() { takeAttempt(); }

void OKConnection::clearSession() {
  std::lock_guard lock(mutex_);
  accessToken_.reset();
  accessTokenSecretKey_.reset();
}

}  // namespace zorvan::platform
