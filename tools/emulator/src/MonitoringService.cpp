/*
 * Collects monitoring events posted as JSON objects with a text event_type, and keeps them in
 * order of arrival for callers in the process to read back.
 */
#include "emulator/MonitoringService.h"

namespace zorvan::emulator {

void MonitoringService::mount(Routes& routes) {
  routes.add("POST", "/monitoring/events", [this](const Request& request) {
    auto body = request.json();
    if (!body || !body->is_object()) return Response::error(400, 400, "the body is no JSON object");
    auto type = body->find("event_type");
    if (type == body->end() || !type->is_string()) return Response::error(400, 400, "event_type is required");
    std::lock_guard lock(mutex_);
    events_.push_back(*body);
    return Response::json(Json::object());
  });
}

Json MonitoringService::settings(const std::string& baseUrl) const {
  return Json{{"monitoring", baseUrl + "/monitoring/"}};
}

// Returns a copy made under the lock, so events posted later don't change what the caller holds.
std::vector<Json> MonitoringService::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::size_t MonitoringService::eventCount() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

void MonitoringService::clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
  // clear() keeps the capacity; this asks for the memory to be released too.
  events_.shrink_to_fit();
}

}  // namespace zorvan::emulator
