/*
 * Turns the outcome of a browser attempt into a LoginResult. didFinishLaunching() stores the
 * addresses and the application id that logIn() puts into the page's query; the redirect enters
 * through handleOpenUrl(), and the callback set up in logIn() sorts it into success, cancellation
 * or failure and keeps the token. mutex_ covers the configuration and the token, and is released
 * before the caller's completion runs.
 */
#include "platform/signin/FacebookLoginClient.h"

#include "platform/signin/OAuthSecrets.h"
#include "platform/signin/RedirectParameters.h"

namespace zorvan::platform {
namespace {

// None means the parameter is absent. One that is present but empty comes back as empty text,
// which also ends the search for a description in errorAnswer().
std::optional<std::string> valueOf(const BrowserAuthorization::Parameters& parameters, const char* name) {
  auto it = parameters.find(name);
  return it == parameters.end() ? std::nullopt : std::optional(it->second);
}

// The player's refusal or closing of the dialog is a cancellation; anything else, a failure.
FacebookLoginClient::LoginResult errorAnswer(const BrowserAuthorization::Parameters& parameters) {
  FacebookLoginClient::LoginResult result;
  if (valueOf(parameters, "error_reason") == "user_denied" || valueOf(parameters, "error_code") == "4201") {
    result.kind = FacebookLoginClient::LoginResult::Kind::cancelled;
    return result;
  }
  // The first parameter present supplies the text, and kind keeps its default, failure. With only
  // error_code=100 the description becomes "error 100".
  auto description = valueOf(parameters, "error_description");
  if (!description) description = valueOf(parameters, "error_message");
  if (!description) description = valueOf(parameters, "error");
  if (!description) description = "error " + valueOf(parameters, "error_code").value_or("");
  result.error = OAuthError{FacebookLoginClient::kErrorDomain, 1, description};
  return result;
}

}  // namespace

// The error names serve twice: they let an error redirect end the attempt whatever its state, and
// they steer the callback in logIn() to errorAnswer().
FacebookLoginClient::FacebookLoginClient()
    : browser_(std::make_shared<BrowserAuthorization>(
          kErrorDomain, BrowserAuthorization::Options{RedirectPart::queryAndFragment,
                                                      BrowserAuthorization::Options::ErrorState::anything,
                                                      // The documented "error" form, and the
                                                      // dialog's own "error_code", "error_message".
                                                      {"error", "error_code", "error_message"}})) {}

bool FacebookLoginClient::didFinishLaunching(const std::string& appId, const std::string& dialogAddress,
                                             const std::string& redirectUri) {
  std::lock_guard lock(mutex_);
  appId_ = appId;
  dialogAddress_ = dialogAddress;
  redirectUri_ = redirectUri;
  return true;
}

bool FacebookLoginClient::canLogIn(const std::vector<std::string>& permissions) const {
  std::lock_guard lock(mutex_);
  return appId_ && !appId_->empty() && !permissions.empty();
}

void FacebookLoginClient::logIn(const std::vector<std::string>& permissions, Completion completion) {
  // Copied under the lock and used after it. start() can run a replaced attempt's completion at
  // once, and a caller's code in there may use this client, which would deadlock on a held mutex.
  std::string appId, dialog, redirect;
  {
    std::lock_guard lock(mutex_);
    appId = appId_.value_or("");
    dialog = dialogAddress_;
    redirect = redirectUri_;
  }
  std::string scope;
  // Permissions are joined by commas, {"email", "user_friends"} giving "email,user_friends";
  // formQuery() then encodes the comma as %2C.
  for (const auto& p : permissions) scope += (scope.empty() ? "" : ",") + p;
  const std::string state = randomUrlSafeText();
  const std::string page = dialog + "?" +
                           formQuery({{"client_id", appId},
                                      {"redirect_uri", redirect},
                                      {"state", state},
                                      {"response_type", "token"},
                                      {"scope", scope}});
  browser_->start(redirect, page, state, [this, completion](const auto& parameters, const auto& error) {
    LoginResult result;
    if (error) {
      // Only a cancelled attempt changes the kind here; a replaced one or a page that did not open
      // stays a failure and keeps the browser step's error.
      if (error->code == BrowserAuthorization::kCancelled) {
        result.kind = LoginResult::Kind::cancelled;
      } else {
        result.error = error;
      }
    } else if (browser_->isErrorAnswer(*parameters)) {
      result = errorAnswer(*parameters);
    } else {
      // A redirect without a token still counts as a success: accessToken stays unset and the
      // token stored earlier is left as it was.
      result.kind = LoginResult::Kind::success;
      if (auto token = parameters->find("access_token"); token != parameters->end() && !token->second.empty()) {
        result.accessToken = token->second;
        std::lock_guard lock(mutex_);
        currentAccessToken_ = token->second;
      }
    }
    if (completion) completion(result);
  });
}

void FacebookLoginClient::cancelLogIn() { browser_->cancel(); }

void FacebookLoginClient::logOut() {
  // Comes before the lock because the pending attempt's completion runs inside this call and may
  // ask for the current token, which is cleared only afterwards.
  cancelLogIn();
  std::lock_guard lock(mutex_);
  currentAccessToken_.reset();
}

bool FacebookLoginClient::handleOpenUrl(const std::string& url) { return browser_->handleRedirect(url); }

std::optional<std::string> FacebookLoginClient::currentAccessToken() const {
  std::lock_guard lock(mutex_);
  return currentAccessToken_;
}

}  // namespace zorvan::platform
