/*
 * Supplies the Firebase project's client configuration, finds the API key in a request and builds
 * Google-style error answers.
 */
#include "emulator/FirebaseProject.h"

namespace zorvan::emulator {

Json FirebaseProject::googleServiceInfo() const {
  return Json{{"GOOGLE_APP_ID", appId}, {"PROJECT_ID", projectId},   {"API_KEY", apiKey},
              {"GCM_SENDER_ID", projectNumber}, {"BUNDLE_ID", bundleId},
              {"DATABASE_URL", "https://" + projectId + ".firebaseio.com"}, {"PLIST_VERSION", "1"}};
}

std::optional<std::string> FirebaseProject::requestKey(const Request& request) {
  // The query wins over the header; an empty "key=" counts as absent and falls through.
  if (auto key = request.queryItem("key"); key && !key->empty()) return key;
  if (auto key = request.header("X-Goog-Api-Key"); key && !key->empty()) return key;
  return std::nullopt;
}

Response FirebaseProject::error(int status, const std::string& message, const std::string& statusText) {
  return Response::json(Json{{"error", {{"code", status}, {"message", message}, {"status", statusText}}}}, status);
}

}  // namespace zorvan::emulator
