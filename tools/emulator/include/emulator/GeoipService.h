#pragma once

#include <mutex>
#include <string>

#include "emulator/Service.h"

namespace zorvan::emulator {

// The publisher's geo-IP service ("<base>/geoip"): answers a bare country code as text/html.
class GeoipService final : public Service {
 public:
  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;
  void setCountry(std::string country);

 private:
  mutable std::mutex mutex_;
  std::string country_ = "RU";
};

}  // namespace zorvan::emulator
