#pragma once

#include <optional>

#include <zorvan/Error.h>
#include <zorvan/ZorvanAccountData.h>
#include <zorvan/ZorvanToken.h>

namespace zorvan {

// The two completions through which the authorize service reports sign-in results (the facade).
class ZorvanAuthorizeProtokol {
 public:
  virtual ~ZorvanAuthorizeProtokol() = default;
  virtual void onAuthComplete(const std::optional<ZorvanToken>& token, const std::optional<Error>& error) = 0;
  virtual void onAccountDataComplete(const std::optional<ZorvanAccountData>& account,
                                     const std::optional<Error>& error) = 0;
  // The listener's own sign-out (events, the service's logout, the game's callback): run after
  // the game progress was deleted.
  virtual void logout() = 0;
};

}  // namespace zorvan
