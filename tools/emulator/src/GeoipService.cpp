/*
 * Answers a lookup with one configured country for every caller; the mutex lets setCountry change
 * it while requests are being served.
 */
#include "emulator/GeoipService.h"

namespace zorvan::emulator {

void GeoipService::mount(Routes& routes) {
  routes.add("GET", "/geoip", [this](const Request&) {
    std::lock_guard lock(mutex_);
    return Response::text(country_);
  });
}

Json GeoipService::settings(const std::string& baseUrl) const { return Json{{"geoip", baseUrl + "/geoip"}}; }

void GeoipService::setCountry(std::string country) {
  std::lock_guard lock(mutex_);
  country_ = std::move(country);
}

}  // namespace zorvan::emulator
