#pragma once

#include <memory>
#include <optional>
#include <string>

#include <zorvan/Value.h>
#include <zorvan/ZorvanRequest.h>
#include <zorvan/ZorvanToken.h>

namespace zorvan {

// Requests to the publisher's portal and geo-IP services.
class ZorvanApiDataProtocol {
 public:
  virtual ~ZorvanApiDataProtocol() = default;
  // The portal's base address (development or production).
  virtual std::string url() = 0;
  // GET "users/social-friends/"; every missing argument is sent as "-".
  virtual std::shared_ptr<ZorvanRequest> socialFriends(const std::optional<ZorvanToken>& token,
                                                       const std::optional<std::string>& provider,
                                                       const std::optional<std::string>& clientId,
                                                       const std::optional<Value>& ids) = 0;
  // GET to the geo-IP service; its model is a ZorvanModelLocale.
  virtual std::shared_ptr<ZorvanRequest> geoip() = 0;
};

}  // namespace zorvan
