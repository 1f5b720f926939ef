/*
 * Signs in through a page in the browser, then trades the code it returns for an access token over
 * HTTP. set() must come first; authorize() copies that configuration, makes a state and a PKCE
 * verifier and starts browser_. open() feeds in the redirect, whose code goes on to exchange(),
 * and there the answer is checked and the session delivered. The page gets only the verifier's
 * hash; the verifier itself is sent with the code. Completions are posted to the main loop instead
 * of being called directly.
 */
#include "platform/signin/VkIdClient.h"

#include "platform/http/HttpClient.h"
#include "platform/json/BoundedJson.h"
#include "platform/runtime/RunLoop.h"
#include "platform/signin/OAuthSecrets.h"
#include "platform/signin/RedirectParameters.h"
#include "platform/url/PercentEncoding.h"

namespace zorvan::platform {
namespace {

constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

OAuthError failure(std::int64_t code, std::string description) {
  return OAuthError{VkIdClient::kErrorDomain, code, std::move(description)};
}

// The body must be an object. A value of another type reads as absent, so a numeric "error" does
// not count as one.
std::optional<std::string> textOf(const Value& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The provider's own failure from a JSON error body, else the transport's.
OAuthError exchangeFailure(const HttpResult& result) {
  if (const auto* transport = std::get_if<HttpFailure>(&result)) {
    return failure(VkIdClient::exchangeFailed, transport->description);
  }
  const auto& response = std::get<HttpResponse>(result);
  // The description is preferred to the bare error name: {"error":"invalid_grant"} alone gives
  // "invalid_grant". A body that is no JSON object, such as an HTML page sent with status 502,
  // gives "the token endpoint answered 502".
  if (auto body = parseJson(response.body, nullptr, kMaxAnswerBytes); body && body->is_object()) {
    if (auto error = textOf(*body, "error")) {
      return failure(VkIdClient::exchangeFailed, textOf(*body, "error_description").value_or(*error));
    }
  }
  return failure(VkIdClient::exchangeFailed, "the token endpoint answered " + std::to_string(response.status));
}

}  // namespace

std::optional<OAuthError> VkIdClient::set(const Configuration& configuration) {
  // Tested before anything is stored, so a refused configuration leaves the former one in force.
  if (configuration.clientId.empty() || configuration.clientSecret.empty()) {
    return failure(notConfigured, "the client credentials are incomplete");
  }
  std::lock_guard lock(mutex_);
  configuration_ = configuration;
  return std::nullopt;
}

bool VkIdClient::isConfigured() const {
  std::lock_guard lock(mutex_);
  return configuration_.has_value();
}

bool VkIdClient::loggingEnabled() const {
  std::lock_guard lock(mutex_);
  return configuration_ && configuration_->loggingEnabled;
}

void VkIdClient::deliver(AuthCompletion completion, std::optional<UserSession> session,
                         std::optional<OAuthError> error) {
  if (!completion) return;
  // The task owns the session and the error, since the caller's copies may be gone by the time the
  // loop runs it.
  RunLoop::main().post([completion = std::move(completion), session = std::move(session), error = std::move(error)] {
    completion(session, error);
  });
}

void VkIdClient::authorize(const AuthConfiguration& configuration, AuthCompletion completion) {
  // A snapshot taken under the lock: a later set() does not touch the attempt under way, whose
  // exchange must name the same client, host and redirect address as its page.
  std::optional<Configuration> settings;
  {
    std::lock_guard lock(mutex_);
    settings = configuration_;
  }
  if (!settings) {
    deliver(std::move(completion), std::nullopt, failure(notConfigured, "the client is not configured"));
    return;
  }
  const std::string verifier = randomUrlSafeText();
  const std::string state = randomUrlSafeText();
  // Empty text is how randomUrlSafeText() reports failure. Without a state the redirect could not
  // be tied to this attempt, and without a verifier the challenge would prove nothing.
  if (verifier.empty() || state.empty()) {
    deliver(std::move(completion), std::nullopt, failure(noRandomness, "no randomness for the sign-in"));
    return;
  }
  std::vector<std::pair<std::string, std::string>> query = {
      {"response_type", "code"},
      {"client_id", settings->clientId},
      {"redirect_uri", settings->redirectUri},
      {"state", state},
      {"code_challenge", pkceChallengeS256(verifier)},
      {"code_challenge_method", "s256"},
      {"prompt", configuration.prompt},
  };
  // An unset scope is left out of the query altogether, not sent as an empty value.
  if (configuration.scope) query.emplace_back("scope", *configuration.scope);
  const std::string page = settings->host + "/authorize?" + formQuery(query);
  // The code and the device id stay empty until the redirect brings them; the rest is fixed now,
  // so the exchange repeats what the page was given.
  Exchange pending{{}, verifier, state, {}, settings->redirectUri, settings->clientId, settings->host};
  // Held weakly, so an attempt left open in the browser does not keep the client alive.
  browser_->start(settings->redirectUri, page, state,
                  [weakSelf = weak_from_this(), pending, completion](const auto& parameters, const auto& error) {
                    auto self = weakSelf.lock();
                    if (!self) return;
                    if (error) {
                      // Passed on as it came, with the browser step's own code for a page not
                      // opened, a replacement or a cancellation.
                      deliver(completion, std::nullopt, error);
                      return;
                    }
                    auto value = [&](const char* name) -> std::string {
                      auto it = parameters->find(name);
                      return it == parameters->end() ? std::string() : it->second;
                    };
                    // Looked at before the code, so an error answer is never exchanged. An empty
                    // "error" counts as none.
                    if (const auto reason = value("error"); !reason.empty()) {
                      // A player who closes or declines the page is a cancellation, not a failure.
                      const bool declined = reason == "access_denied" || reason == "user_cancelled";
                      const auto description = value("error_description");
                      // Without a description the reason itself becomes the text:
                      // error=access_denied alone gives kCancelled with "access_denied".
                      deliver(completion, std::nullopt,
                              failure(declined ? kCancelled : providerError, description.empty() ? reason : description));
                      return;
                    }
                    // Captured values are const in this callback, so the redirect's values go into
                    // a copy.
                    Exchange exchange = pending;
                    exchange.code = value("code");
                    exchange.deviceId = value("device_id");
                    if (exchange.code.empty()) {
                      deliver(completion, std::nullopt, failure(noCode, "the redirect carries no code"));
                      return;
                    }
                    self->exchange(exchange, completion);
                  });
}

void VkIdClient::exchange(const Exchange& exchange, AuthCompletion completion) {
  HttpRequest request;
  request.method = "POST";
  request.url = exchange.host + "/oauth2/auth";
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  // Here the provider can hash the verifier and compare it with the code_challenge the page was
  // given, which ties the code to the client that asked for it.
  request.body = formQuery({{"grant_type", "authorization_code"},
                            {"code", exchange.code},
                            {"code_verifier", exchange.verifier},
                            {"client_id", exchange.clientId},
                            {"device_id", exchange.deviceId},
                            {"redirect_uri", exchange.redirectUri},
                            {"state", exchange.state}});
  request.acceptableContentTypes = {"application/json"};
  // Captures the state and the completion but not the client, so the answer is still delivered if
  // the client goes away during the request.
  httpClient()->send(std::move(request), [state = exchange.state, completion](HttpResult result) {
    const auto* response = std::get_if<HttpResponse>(&result);
    if (!response || response->status != 200) {
      deliver(completion, std::nullopt, exchangeFailure(result));
      return;
    }
    auto body = parseJson(response->body, nullptr, kMaxAnswerBytes);
    if (!body || !body->is_object()) {
      deliver(completion, std::nullopt, failure(exchangeFailed, "the token answer is no JSON object"));
      return;
    }
    // An answer without a state compares unequal too and is refused.
    if (textOf(*body, "state") != state) {
      deliver(completion, std::nullopt, failure(exchangeFailed, "the token answer's state is not the sign-in's"));
      return;
    }
    auto token = textOf(*body, "access_token");
    if (!token || token->empty()) {
      deliver(completion, std::nullopt, failure(exchangeFailed, "the token answer carries no access token"));
      return;
    }
    UserSession session{*token, {}};
    // Both 12345 and "12345" give the user id "12345". An absent id, or one of another type,
    // leaves userId empty and the sign-in still succeeds.
    if (auto id = body->find("user_id"); id != body->end() && (id->is_number_integer() || id->is_string())) {
      session.userId = id->is_string() ? id->get<std::string>() : std::to_string(id->get<std::int64_t>());
    }
    deliver(completion, std::move(session), std::nullopt);
  });
}

// True also for a redirect ignored because of its state; false when no attempt is pending or the
// address differs.
bool VkIdClient::open(const std::string& url) { return browser_->handleRedirect(url); }

void VkIdClient::logout(const UserSession& session, LogoutCompletion completion) {
  std::optional<Configuration> settings;
  {
    std::lock_guard lock(mutex_);
    settings = configuration_;
  }
  // Holds the completion by value and is copied into the HTTP callback below, so it outlives this
  // call; an empty completion is tolerated.
  auto answer = [completion](std::optional<OAuthError> error) {
    if (completion) RunLoop::main().post([completion, error] { completion(error); });
  };
  if (!settings) {
    answer(failure(notConfigured, "the client is not configured"));
    return;
  }
  HttpRequest request;
  request.method = "POST";
  request.url = settings->host + "/oauth2/logout?client_id=" + percentEncode(settings->clientId);
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  // The token travels in the body, which keeps it out of the request's address.
  request.body = formQuery({{"access_token", session.accessToken}});
  httpClient()->send(std::move(request), [answer](HttpResult result) {
    const auto* response = std::get_if<HttpResponse>(&result);
    if (response && response->status == 200) {
      answer(std::nullopt);
    } else {
      // Shares the exchange's error reading, so a failed log-out also carries the code
      // exchangeFailed.
      answer(exchangeFailure(result));
    }
  });
}

}  // namespace zorvan::platform
