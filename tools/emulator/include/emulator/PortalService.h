#pragma once

#include "emulator/Service.h"

namespace zorvan::emulator {

// The publisher's portal ("<base>/portal/" and "<base>/portal-dev/"): the friends list, empty.
class PortalService final : public Service {
 public:
  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;
};

}  // namespace zorvan::emulator
