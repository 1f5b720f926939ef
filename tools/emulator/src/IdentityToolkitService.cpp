#include "emulator/IdentityToolkitService.h"

#include "RandomToken.h"

namespace zorvan::emulator {

namespace {

bool hasContentType(const Request& request, const std::string& type) {
  return request.header("Content-Type").value_or("").rfind(type, 0) == 0;
}

// Identity Toolkit's refusal: {"error":{"code":400,"message":"<CODE>","errors":[...]}}.
Response refusal(const std::string& code) {
  return Response::json(
      Json{{"error", {{"code", 400}, {"message", code}, {"errors", Json::array({{{"message", code}, {"domain", "global"}, {"reason", "invalid"}}})}}}},
      400);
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

std::string IdentityToolkitService::issueIdToken(const std::string& uid) {
  std::string token = "idt-" + randomToken(40);
  idTokens_[token] = uid;
  return token;
}

Response IdentityToolkitService::signUp(const Request& request) {
  if (request.queryItem("key") != project_->apiKey) return refusal("API key not valid. Please pass a valid API key.");
  if (!hasContentType(request, "application/json")) return refusal("INVALID_CONTENT_TYPE");
  std::lock_guard lock(mutex_);
  ++signUps_;
  const std::string uid = randomToken(28);
  const std::string refreshToken = "rt-" + randomToken(40);
  refreshTokens_[refreshToken] = uid;
  return Response::json(Json{{"kind", "identitytoolkit#SignupNewUserResponse"},
                             {"idToken", issueIdToken(uid)},
                             {"refreshToken", refreshToken},
                             {"expiresIn", std::to_string(lifetime_)},
                             {"localId", uid},
                             {"email", ""}});
}

Response IdentityToolkitService::refresh(const Request& request) {
  if (request.queryItem("key") != project_->apiKey) return refusal("API key not valid. Please pass a valid API key.");
  if (!hasContentType(request, "application/x-www-form-urlencoded")) return refusal("INVALID_CONTENT_TYPE");
  Request form;
  form.query = request.body;
  if (form.queryItem("grant_type") != "refresh_token") return refusal("INVALID_GRANT_TYPE");
  auto given = form.queryItem("refresh_token");
  if (!given || given->empty()) return refusal("MISSING_REFRESH_TOKEN");
  std::lock_guard lock(mutex_);
  auto it = refreshTokens_.find(*given);
  if (it == refreshTokens_.end()) return refusal("INVALID_REFRESH_TOKEN");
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
  idTokens_.clear();
}

std::optional<std::string> IdentityToolkitService::userOf(const std::string& idToken) const {
  std::lock_guard lock(mutex_);
  auto it = idTokens_.find(idToken);
  if (it == idTokens_.end()) return std::nullopt;
  return it->second;
}

int IdentityToolkitService::signUpCount() const {
  std::lock_guard lock(mutex_);
  return signUps_;
}

int IdentityToolkitService::refreshCount() const {
  std::lock_guard lock(mutex_);
  return refreshes_;
}

}  // namespace zorvan::emulator
