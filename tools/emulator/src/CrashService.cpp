/*
 * Takes crash and error reports over HTTP and keeps the valid ones in memory, where reports() can
 * read them and clear() can drop them. Requests and readers share the list under one mutex.
 */
#include "emulator/CrashService.h"

namespace zorvan::emulator {
namespace {

// What a report needs before it is kept; answers the reason it is refused, or none.
std::optional<std::string> refusal(const Json& report) {
  if (!report.is_object()) return "the body is no JSON object";
  auto kind = report.find("kind");
  if (kind == report.end() || !kind->is_string()) return "kind is required";
  if (*kind == "crash") {
    if (!report.contains("signal") || !report["signal"].is_number_integer()) return "a crash needs its signal";
    if (!report.contains("frames") || !report["frames"].is_array()) return "a crash needs its frames";
  } else if (*kind == "error") {
    if (!report.contains("error") || !report["error"].is_object()) return "an error report needs its error";
  } else {
    return "unknown kind";
  }
  return std::nullopt;
}

}  // namespace

void CrashService::mount(Routes& routes) {
  routes.add("POST", "/crashes/api/reports", [this](const Request& request) {
    auto body = request.json();
    if (!body) return Response::error(400, 400, "the body is no JSON");
    if (auto reason = refusal(*body)) return Response::error(400, 400, *reason);
    std::lock_guard lock(mutex_);
    reports_.push_back(*body);
    // The ID is the length of the list after the insertion: the first report gets 1, and counting
    // starts again at 1 after clear(). It is read under the same lock, so parallel reports get
    // different IDs.
    return Response::json(Json{{"id", reports_.size()}}, 201);
  });
}

Json CrashService::settings(const std::string& baseUrl) const { return Json{{"crashReports", baseUrl + "/crashes/"}}; }

std::vector<Json> CrashService::reports() const {
  std::lock_guard lock(mutex_);
  return reports_;
}

void CrashService::clear() {
  std::lock_guard lock(mutex_);
  reports_.clear();
}

}  // namespace zorvan::emulator
