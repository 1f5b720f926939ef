/*
 * Serves named parameter sets as JSON, from a map that callers in the process fill and replace by
 * name.
 */
#include "emulator/ParameterService.h"

namespace zorvan::emulator {

void ParameterService::mount(Routes& routes) {
  // The capture is the set's name without the suffix: a request for "main_ios_params" looks up
  // "main".
  routes.add("GET", "/params/api/get/(.+)_ios_params", [this](const Request& request) {
    std::lock_guard lock(mutex_);
    auto it = sets_.find(request.captures.at(0));
    if (it == sets_.end()) return Response::error(404, 404, "parameter set not found");
    return Response::json(it->second);
  });
}

Json ParameterService::settings(const std::string& baseUrl) const { return Json{{"parameters", baseUrl + "/params/"}}; }

void ParameterService::setParameterSet(const std::string& name, Json parameters) {
  std::lock_guard lock(mutex_);
  sets_[name] = std::move(parameters);
}

}  // namespace zorvan::emulator
