#pragma once

#include "auth/social/ZorvanSocialAdapterProtocol.h"

namespace zorvan {

class ZorvanFacebookProtocol : public ZorvanSocialAdapterProtocol {
 public:
  // The social token exchange for a Facebook access token.
  virtual void requestGetToken(const std::string& token, Result result) = 0;
  virtual bool isEnabledInviteFriends() = 0;
};

}  // namespace zorvan
