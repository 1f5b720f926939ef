#pragma once

#include "auth/social/ZorvanSocialAdapterProtocol.h"

namespace zorvan {

class ZorvanAppleProtocol : public ZorvanSocialAdapterProtocol {
 public:
  // The social token exchange for an Apple identity token.
  virtual void requestGetToken(const std::string& token, Result result) = 0;
  // Reports a cancelled sign-in to the last caller.
  virtual void appleAuthorisationError() = 0;
};

}  // namespace zorvan
