#include "emulator/RemoteConfigService.h"

namespace zorvan::emulator {

RemoteConfigService::RemoteConfigService(std::shared_ptr<const FirebaseProject> project) : project_(std::move(project)) {}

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

  std::lock_guard lock(mutex_);
  ++fetches_;
  const std::string etag = "etag-" + project_->projectNumber + "-" + std::to_string(version_);
  Response response;
  if (request.header("If-None-Match").value_or("") == etag) {
    response = Response::json(Json{{"state", "NO_CHANGE"}});
  } else if (version_ == 0) {
    response = Response::json(Json{{"state", "NO_TEMPLATE"}});
  } else if (values_.empty()) {
    response = Response::json(Json{{"state", "EMPTY_CONFIG"}, {"templateVersion", std::to_string(version_)}});
  } else {
    Json entries = Json::object();
    for (const auto& [name, value] : values_) entries[name] = value;
    response = Response::json(
        Json{{"entries", entries}, {"state", "UPDATE"}, {"templateVersion", std::to_string(version_)}});
  }
  response.headers.emplace_back("ETag", etag);
  return response;
}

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

int RemoteConfigService::fetchCount() const {
  std::lock_guard lock(mutex_);
  return fetches_;
}

}  // namespace zorvan::emulator
