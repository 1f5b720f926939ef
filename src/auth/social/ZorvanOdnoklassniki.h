#pragma once

#include "auth/social/SocialAdapterStandIn.h"
#include "auth/social/ZorvanOdnoklassnikiProtocol.h"

namespace zorvan {

// Stand-in until the OK adapter is built.
class ZorvanOdnoklassniki : public SocialAdapterStandIn<ZorvanOdnoklassnikiProtocol> {
 public:
  ZorvanOdnoklassniki() : SocialAdapterStandIn("ZorvanOdnoklassniki") {}
  void applicationDidBecomeActive() override { record("applicationDidBecomeActive"); }
  void requestGetToken(const std::string&, Result result) override { refuseExchange(result); }
  std::vector<std::string> commonScope() override { return {}; }
  std::vector<std::string> extraScope() override { return {}; }
  std::vector<std::string> currentScope() override { return {}; }
};

}  // namespace zorvan
