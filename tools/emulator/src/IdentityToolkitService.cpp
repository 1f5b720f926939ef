/*
 * Emulates Firebase's anonymous sign-up and its token refresh, with switches to provoke refusals.
 * Sign-up creates a user with a refresh token and an ID token; refresh trades the former for a new
 * ID token as long as the user is active. Other code resolves ID tokens through userOf and
 * expiryOf. All changeable state sits behind one mutex, which keyRefusal takes for itself, so
 * handlers call it before locking.
 */
#include "emulator/IdentityToolkitService.h"

#include "RandomToken.h"

namespace zorvan::emulator {

namespace {

using SteadyClock = std::chrono::steady_clock;

bool hasContentType(const Request& request, const std::string& type) {
  // A prefix test, so "application/json; charset=utf-8" is accepted too.
  return request.header("Content-Type").value_or("").rfind(type, 0) == 0;
}

// Identity Toolkit's refusal: {"error":{"code":400,"message":"<CODE>","errors":[...]}}.
Response refusal(const std::string& code, int status = 400, const std::string& reason = "invalid") {
  Json error{{"code", status},
             {"message", code},
             {"errors", Json::array({{{"message", code}, {"domain", "global"}, {"reason", reason}}})}};
  if (status == 403) error["status"] = "PERMISSION_DENIED";
  return Response::json(Json{{"error", error}}, status);
}

}  // namespace

IdentityToolkitService::IdentityToolkitService(std::shared_ptr<const FirebaseProject> project)
    : project_(std::move(project)) {}

void IdentityToolkitService::mount(Routes& routes) {
  routes.add("POST", "/identitytoolkit/v1/accounts:signUp", [this](const Request& r) { return signUp(r); });
  routes.add("POST", "/securetoken/v1/token", [this](const Request& r) { return refresh(r); });
}

Json IdentityToolkitService::settings(const std::string& baseUrl) const {
  return Json{{"firebaseAuth", baseUrl + "/identitytoolkit/"}, {"firebaseSecureToken", baseUrl + "/securetoken/"}};
}

// Takes no lock: the caller must already hold mutex_, as signUp and refresh do.
std::string IdentityToolkitService::issueIdToken(const std::string& uid) {
  std::string token = "idt-" + randomToken(40);
  // The expiry is fixed here, so a later setTokenLifetime affects only new tokens. The steady
  // clock keeps it independent of wall clock changes.
  idTokens_[token] = IdToken{uid, SteadyClock::now() + std::chrono::seconds(lifetime_)};
  return token;
}

std::optional<Response> IdentityToolkitService::keyRefusal(const Request& request) const {
  if (request.queryItem("key") != project_->apiKey) return refusal("API key not valid. Please pass a valid API key.");
  std::lock_guard lock(mutex_);
  // An empty restriction means that any bundle may use the key.
  if (restrictedToBundle_.empty()) return std::nullopt;
  const auto bundle = request.header("X-Ios-Bundle-Identifier");
  if (bundle == restrictedToBundle_) return std::nullopt;
  return refusal("Requests from this ios client application " + (bundle && !bundle->empty() ? *bundle : "<empty>") +
                     " are blocked.",
                 403, "forbidden");
}

Response IdentityToolkitService::signUp(const Request& request) {
  if (auto refused = keyRefusal(request)) return *refused;
  if (!hasContentType(request, "application/json")) return refusal("INVALID_CONTENT_TYPE");
  std::lock_guard lock(mutex_);
  // Sign-up times for this address, oldest first; those an hour old or more are removed before
  // counting. With a limit of 2, sign-ups at 0:00 and 0:20 block one at 0:50, but one at 1:00
  // passes.
  auto& recent = signUpsByAddress_[request.remoteAddress];
  const auto now = SteadyClock::now();
  while (!recent.empty() && now - recent.front() >= std::chrono::hours(1)) recent.pop_front();
  if (static_cast<int>(recent.size()) >= signUpLimit_) return refusal("TOO_MANY_ATTEMPTS_TRY_LATER");
  // Reached only by accepted sign-ups, so refused attempts do not prolong the block.
  recent.push_back(now);
  ++signUps_;
  const std::string uid = randomToken(28);
  const std::string refreshToken = "rt-" + randomToken(40);
  refreshTokens_[refreshToken] = uid;
  users_[uid] = UserState::active;
  // Keeps creation order for users().
  order_.push_back(uid);
  return Response::json(Json{{"kind", "identitytoolkit#SignupNewUserResponse"},
                             {"idToken", issueIdToken(uid)},
                             {"refreshToken", refreshToken},
                             {"expiresIn", std::to_string(lifetime_)},
                             {"localId", uid},
                             {"email", ""}});
}

Response IdentityToolkitService::refresh(const Request& request) {
  if (auto refused = keyRefusal(request)) return *refused;
  if (!hasContentType(request, "application/x-www-form-urlencoded")) return refusal("INVALID_CONTENT_TYPE");
  Request form;
  // The body has the syntax of a query string, so queryItem can decode it from a temporary
  // request.
  form.query = request.body;
  if (form.queryItem("grant_type") != "refresh_token") return refusal("INVALID_GRANT_TYPE");
  auto given = form.queryItem("refresh_token");
  if (!given || given->empty()) return refusal("MISSING_REFRESH_TOKEN");
  std::lock_guard lock(mutex_);
  auto it = refreshTokens_.find(*given);
  if (it == refreshTokens_.end()) return refusal("INVALID_REFRESH_TOKEN");
  // The only place that checks the user's state. ID tokens issued earlier keep working until they
  // expire, even for a disabled or deleted user.
  switch (users_[it->second]) {
    case UserState::disabled:
      return refusal("USER_DISABLED");
    case UserState::deleted:
      return refusal("USER_NOT_FOUND");
    case UserState::revoked:
      return refusal("TOKEN_EXPIRED");
    case UserState::active:
      break;
  }
  ++refreshes_;
  const std::string idToken = issueIdToken(it->second);
  return Response::json(Json{{"expires_in", std::to_string(lifetime_)},
                             {"token_type", "Bearer"},
                             {"refresh_token", *given},
                             {"id_token", idToken},
                             {"access_token", idToken},
                             {"user_id", it->second},
                             {"project_id", project_->projectNumber}});
}

void IdentityToolkitService::setTokenLifetime(int seconds) {
  std::lock_guard lock(mutex_);
  lifetime_ = seconds;
}

void IdentityToolkitService::expireIdTokens() {
  std::lock_guard lock(mutex_);
  // Refresh tokens remain, so clients can recover by refreshing.
  idTokens_.clear();
}

std::optional<std::string> IdentityToolkitService::userOf(const std::string& idToken) const {
  std::lock_guard lock(mutex_);
  auto it = idTokens_.find(idToken);
  // Unknown and expired tokens give the same answer. A token is already expired at the exact
  // moment of expiresAt.
  if (it == idTokens_.end() || SteadyClock::now() >= it->second.expiresAt) return std::nullopt;
  return it->second.uid;
}

// Uses the same clock type as the endsAt argument of EventHub::subscribe.
std::optional<SteadyClock::time_point> IdentityToolkitService::expiryOf(const std::string& idToken) const {
  std::lock_guard lock(mutex_);
  auto it = idTokens_.find(idToken);
  if (it == idTokens_.end() || SteadyClock::now() >= it->second.expiresAt) return std::nullopt;
  return it->second.expiresAt;
}

std::vector<std::string> IdentityToolkitService::users() const {
  std::lock_guard lock(mutex_);
  return order_;
}

void IdentityToolkitService::disableUser(const std::string& uid) {
  std::lock_guard lock(mutex_);
  // Replaces any earlier state, as do the two methods below. A uid not seen before gets an entry
  // here but does not appear in users().
  users_[uid] = UserState::disabled;
}

void IdentityToolkitService::deleteUser(const std::string& uid) {
  std::lock_guard lock(mutex_);
  users_[uid] = UserState::deleted;
}

void IdentityToolkitService::revokeRefreshTokens(const std::string& uid) {
  std::lock_guard lock(mutex_);
  users_[uid] = UserState::revoked;
}

void IdentityToolkitService::setSignUpLimit(int perHour) {
  std::lock_guard lock(mutex_);
  // Applies from the next sign-up on, counting those of the past hour; 0 refuses all.
  signUpLimit_ = perHour;
}

void IdentityToolkitService::restrictKeyToBundle(const std::string& bundleIdentifier) {
  std::lock_guard lock(mutex_);
  restrictedToBundle_ = bundleIdentifier;
}

int IdentityToolkitService::signUpCount() const {
  std::lock_guard lock(mutex_);
  // Counts successful sign-ups only, since refusals return before the increment.
  return signUps_;
}

int IdentityToolkitService::refreshCount() const {
  std::lock_guard lock(mutex_);
  return refreshes_;
}

}  // namespace zorvan::emulator
