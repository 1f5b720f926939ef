/*
 * Answers configuration fetches over HTTP from values that the setters put in place. A fetch
 * passes the checks for API key, project, body and app ID in that order, then assembles its answer
 * under the mutex the setters also take. Each setter raises version_, which is part of the ETag,
 * so a client that sends its last ETag back hears NO_CHANGE until something is set.
 */
#include "emulator/RemoteConfigService.h"

#include <functional>

namespace zorvan::emulator {

RemoteConfigService::RemoteConfigService(std::shared_ptr<const FirebaseProject> project,
                                         std::shared_ptr<const InstallationsService> installations)
    : project_(std::move(project)), installations_(std::move(installations)) {}

// Gives an installation its place from 0 to 99, or none when the ID is no string or the token does
// not authorize it. The body must contain appInstanceId, since operator[] on a const object cannot
// add a missing key; fetch() checks that first.
std::optional<int> RemoteConfigService::percentile(const Request& request, const Json& body) const {
  const auto& id = body["appInstanceId"];
  const auto token = request.header("X-Goog-Firebase-Installations-Auth");
  if (!id.is_string() || !token || !installations_->authorizes(id.get<std::string>(), *token)) return std::nullopt;
  // The same ID keeps its place while the program runs, but std::hash promises no equal value in
  // another run.
  return static_cast<int>(std::hash<std::string>()(id.get<std::string>()) % 100);
}

void RemoteConfigService::mount(Routes& routes) {
  routes.add("POST", "/remoteconfig/v1/projects/([^/]+)/namespaces/firebase:fetch",
             [this](const Request& request) { return fetch(request); });
}

Json RemoteConfigService::settings(const std::string& baseUrl) const {
  return Json{{"firebaseRemoteConfig", baseUrl + "/remoteconfig/"}};
}

Response RemoteConfigService::fetch(const Request& request) {
  auto key = FirebaseProject::requestKey(request);
  if (!key || *key != project_->apiKey) {
    return FirebaseProject::error(403, "Requests from this API key are blocked.", "PERMISSION_DENIED");
  }
  const std::string& project = request.captures.at(0);
  if (project != project_->projectNumber && project != project_->projectId) {
    return FirebaseProject::error(404, "Project not found.", "NOT_FOUND");
  }
  auto body = request.json();
  if (!body || !body->is_object() || !body->contains("appId") || !body->contains("appInstanceId")) {
    return FirebaseProject::error(400, "appId and appInstanceId are required.", "INVALID_ARGUMENT");
  }
  if ((*body)["appId"] != project_->appId) return FirebaseProject::error(400, "Invalid appId.", "INVALID_ARGUMENT");

  // Worked out before the lock, so the installations service is not called while mutex_ is held. A
  // fetch without a place still gets the plain values.
  const auto place = percentile(request, *body);
  std::lock_guard lock(mutex_);
  ++fetches_;
  std::map<std::string, std::string> values = values_;
  std::string audience;  // which conditional values this fetch receives: part of what its ETag names
  for (const auto& [key, conditional] : percentValues_) {
    // A place of 42 is within 43 percent but not within 42, so 0 reaches nobody and 100 reaches
    // every fetch that has a place.
    const bool within = place && *place < conditional.percent;
    audience += within ? '1' : '0';
    if (within) values[key] = conditional.value;
  }
  // At version 3 with two conditional values, of which only the first applies, the tag ends in
  // "-3-10". Without that suffix, two audiences would share a tag for different values.
  const std::string etag = "etag-" + project_->projectNumber + "-" + std::to_string(version_) +
                           (audience.empty() ? "" : "-" + audience);
  Response response;
  // Tested before the other states, so a matching tag gets NO_CHANGE even at version 0.
  if (request.header("If-None-Match").value_or("") == etag) {
    response = Response::json(Json{{"state", "NO_CHANGE"}});
  } else if (version_ == 0) {
    response = Response::json(Json{{"state", "NO_TEMPLATE"}});
  } else if (values.empty()) {
    response = Response::json(Json{{"state", "EMPTY_CONFIG"}, {"templateVersion", std::to_string(version_)}});
  } else {
    Json entries = Json::object();
    for (const auto& [name, value] : values) entries[name] = value;
    response = Response::json(
        Json{{"entries", entries}, {"state", "UPDATE"}, {"templateVersion", std::to_string(version_)}});
  }
  response.headers.emplace_back("ETag", etag);
  return response;
}

// Replaces the plain values as a whole; the percent values stay and still override them.
void RemoteConfigService::setValues(std::map<std::string, std::string> values) {
  std::lock_guard lock(mutex_);
  values_ = std::move(values);
  ++version_;
}

void RemoteConfigService::setValue(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  values_[key] = value;
  ++version_;
}

void RemoteConfigService::setPercentValue(const std::string& key, const std::string& value, int percent) {
  std::lock_guard lock(mutex_);
  percentValues_[key] = PercentValue{value, percent};
  ++version_;
}

int RemoteConfigService::fetchCount() const {
  std::lock_guard lock(mutex_);
  return fetches_;
}

}  // namespace zorvan::emulator
