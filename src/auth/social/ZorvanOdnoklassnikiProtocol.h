#pragma once

#include <vector>

#include "auth/social/ZorvanSocialAdapterProtocol.h"

namespace zorvan {

class ZorvanOdnoklassnikiProtocol : public ZorvanSocialAdapterProtocol {
 public:
  // Cancels a browser authorisation that was started and never returned.
  virtual void applicationDidBecomeActive() = 0;
  // The social token exchange for an OK access token.
  virtual void requestGetToken(const std::string& token, Result result) = 0;
  virtual std::vector<std::string> commonScope() = 0;
  virtual std::vector<std::string> extraScope() = 0;
  virtual std::vector<std::string> currentScope() = 0;
};

}  // namespace zorvan
