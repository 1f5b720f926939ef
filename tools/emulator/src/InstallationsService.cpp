/*
 * Answers the two Firebase Installations requests: one registers an installation, the other issues
 * a further auth token for it. Both first go through refused(), then check the body, and only then
 * take the mutex and change state. Registration stores a refresh token under the FID, and
 * generation has to present that same token, so it works only after a registration. Auth tokens
 * map back to their FID, which is what authorizes() looks up.
 */
#include "emulator/InstallationsService.h"

#include "RandomToken.h"

namespace zorvan::emulator {
namespace {

// A missing member and one that is no string both give nullopt, while an empty string comes back
// as a value. Comparing the result with a plain string is enough in the callers, because an empty
// optional equals no string.
std::optional<std::string> textField(const Json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

InstallationsService::InstallationsService(std::shared_ptr<const FirebaseProject> project) : project_(std::move(project)) {}

void InstallationsService::mount(Routes& routes) {
  routes.add("POST", "/installations/v1/projects/([^/]+)/installations",
             [this](const Request& request) { return create(request); });
  routes.add("POST", "/installations/v1/projects/([^/]+)/installations/([^/]+)/authTokens:generate",
             [this](const Request& request) { return generate(request); });
}

Json InstallationsService::settings(const std::string& baseUrl) const {
  return Json{{"firebaseInstallations", baseUrl + "/installations/"}};
}

// The length test comes first, so fid[0] exists when the last line reads it.
bool InstallationsService::isValidFid(const std::string& fid) {
  if (fid.size() != 22) return false;
  for (char c : fid) {
    const bool base64url = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!base64url) return false;
  }
  // "c" to "f" are the base64url digits 28 to 31: their first four bits are 0111.
  return fid[0] >= 'c' && fid[0] <= 'f';
}

// Gives the error to send, or nullopt when the request may go on. The key is tested before the
// project, so a wrong key with an unknown project answers 400, not 404. The path may name the
// project by its number or by its id.
std::optional<Response> InstallationsService::refused(const Request& request) const {
  const auto key = FirebaseProject::requestKey(request);
  if (!key || key->empty()) {
    return FirebaseProject::error(403, "The request is missing a valid API key.", "PERMISSION_DENIED");
  }
  if (*key != project_->apiKey) {
    return FirebaseProject::error(400, "API key not valid. Please pass a valid API key.", "INVALID_ARGUMENT");
  }
  const std::string& project = request.captures.at(0);
  if (project != project_->projectNumber && project != project_->projectId) {
    return FirebaseProject::error(404, "Project not found.", "NOT_FOUND");
  }
  return std::nullopt;
}

// The caller must hold mutex_, as the map is written here without a lock. Tokens issued earlier
// for the same FID stay in the map and keep working.
std::string InstallationsService::issueAuthToken(const std::string& fid) {
  std::string token = "fis-" + randomToken();
  authTokens_[token] = fid;
  return token;
}

Response InstallationsService::create(const Request& request) {
  if (auto refusal = refused(request)) return *refusal;
  auto body = request.json();
  if (!body || !body->is_object()) return FirebaseProject::error(400, "Invalid JSON payload.", "INVALID_ARGUMENT");
  const auto fid = textField(*body, "fid");
  if (!fid || !isValidFid(*fid)) return FirebaseProject::error(400, "Invalid FID.", "INVALID_ARGUMENT");
  if (textField(*body, "appId") != project_->appId) {
    return FirebaseProject::error(400, "Invalid appId.", "INVALID_ARGUMENT");
  }
  if (textField(*body, "authVersion") != std::string("FIS_v2")) {
    return FirebaseProject::error(400, "Invalid authVersion.", "INVALID_ARGUMENT");
  }
  std::lock_guard lock(mutex_);
  ++registrations_;
  const std::string refreshToken = "fisr-" + randomToken();
  // Registering a FID again replaces its refresh token, so generate() no longer accepts the former
  // one.
  refreshTokens_[*fid] = refreshToken;
  const std::string authToken = issueAuthToken(*fid);
  return Response::json(Json{{"name", "projects/" + project_->projectNumber + "/installations/" + *fid},
                             {"fid", *fid},
                             {"refreshToken", refreshToken},
                             {"authToken", {{"token", authToken}, {"expiresIn", kTokenLifetime}}}});
}

Response InstallationsService::generate(const Request& request) {
  if (auto refusal = refused(request)) return *refusal;
  const std::string& fid = request.captures.at(1);
  const std::string authorization = request.header("Authorization").value_or("");
  const std::string prefix = "FIS_v2 ";
  auto body = request.json();
  // The order of these tests matters: contains() has to succeed before operator[] is used, which
  // would otherwise add the missing member to the body.
  if (!body || !body->is_object() || !body->contains("installation") || !(*body)["installation"].is_object() ||
      textField((*body)["installation"], "appId") != project_->appId) {
    return FirebaseProject::error(400, "Invalid installation.", "INVALID_ARGUMENT");
  }
  std::lock_guard lock(mutex_);
  auto known = refreshTokens_.find(fid);
  if (known == refreshTokens_.end()) return FirebaseProject::error(404, "Installation not found.", "NOT_FOUND");
  // rfind with position 0 matches only at the start, so substr runs only on a header at least as
  // long as the prefix. "FIS_v2 fisr-12ab" leaves "fisr-12ab" to compare; a missing header is
  // empty and fails the first test.
  if (authorization.rfind(prefix, 0) != 0 || authorization.substr(prefix.size()) != known->second) {
    return FirebaseProject::error(401, "Request had invalid authentication credentials.", "UNAUTHENTICATED");
  }
  ++generations_;
  return Response::json(Json{{"token", issueAuthToken(fid)}, {"expiresIn", kTokenLifetime}});
}

bool InstallationsService::authorizes(const std::string& fid, const std::string& authToken) const {
  std::lock_guard lock(mutex_);
  auto it = authTokens_.find(authToken);
  return it != authTokens_.end() && it->second == fid;
}

void InstallationsService::deleteInstallation(const std::string& fid) {
  std::lock_guard lock(mutex_);
  refreshTokens_.erase(fid);
  // erase() returns the element after the removed one, so the iterator is advanced by hand only
  // when nothing was erased.
  for (auto it = authTokens_.begin(); it != authTokens_.end();) it = it->second == fid ? authTokens_.erase(it) : std::next(it);
}

// Refresh tokens are kept, so a client can get a new auth token through generate() without
// registering again.
void InstallationsService::expireAuthTokens() {
  std::lock_guard lock(mutex_);
  authTokens_.clear();
}

int InstallationsService::registrations() const {
  std::lock_guard lock(mutex_);
  return registrations_;
}

int InstallationsService::generations() const {
  std::lock_guard lock(mutex_);
  return generations_;
}

}  // namespace zorvan::emulator
