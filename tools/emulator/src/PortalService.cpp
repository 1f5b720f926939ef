/*
 * Answers the social-friends request with an empty list, under both a development and a production
 * path, and publishes both base addresses.
 */
#include "emulator/PortalService.h"

namespace zorvan::emulator {

void PortalService::mount(Routes& routes) {
  routes.add("GET", "/portal(?:-dev)?/users/social-friends/",
             [](const Request&) { return Response::json(Json{{"data", Json::array()}}); });
}

Json PortalService::settings(const std::string& baseUrl) const {
  return Json{{"portalDev", baseUrl + "/portal-dev/"}, {"portalProd", baseUrl + "/portal/"}};
}

}  // namespace zorvan::emulator
