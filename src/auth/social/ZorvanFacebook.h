#pragma once

#include "auth/social/SocialAdapterStandIn.h"
#include "auth/social/ZorvanFacebookProtocol.h"

namespace zorvan {

// Stand-in until the Facebook adapter is built.
class ZorvanFacebook : public SocialAdapterStandIn<ZorvanFacebookProtocol> {
 public:
  ZorvanFacebook() : SocialAdapterStandIn("ZorvanFacebook") {}
  void requestGetToken(const std::string&, Result result) override { refuseExchange(result); }
  bool isEnabledInviteFriends() override {
    record("isEnabledInviteFriends");
    return false;
  }
};

}  // namespace zorvan
