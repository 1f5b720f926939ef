#pragma once

#include "auth/social/SocialAdapterStandIn.h"
#include "auth/social/ZorvanAppleProtocol.h"

namespace zorvan {

// Stand-in until the Sign in with Apple adapter is built.
class ZorvanApple : public SocialAdapterStandIn<ZorvanAppleProtocol> {
 public:
  ZorvanApple() : SocialAdapterStandIn("ZorvanApple") {}
  void requestGetToken(const std::string&, Result result) override { refuseExchange(result); }
  void appleAuthorisationError() override { record("appleAuthorisationError"); }
};

}  // namespace zorvan
