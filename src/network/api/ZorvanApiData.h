/*
 * Declares the builder that turns portal and geo-IP calls into ZorvanRequest objects. The public
 * methods choose address, parameters and model, and the two lazy members supply the configuration
 * that picks the portal address and the connection placed in each request.
 */
#pragma once

#include <memory>

#include <zorvan/ZorvanApiDataProtocol.h>
#include <zorvan/ZorvanHttpConnectionProtocol.h>

#include "core/config/ZorvanConfigProtocol.h"
#include "core/container/Lazy.h"

namespace zorvan {

// Builds the requests of the publisher's portal and geo-IP services. Its collaborators are
// resolved from the shared container on first use unless given.
class ZorvanApiData final : public ZorvanApiDataProtocol {
 public:
  // Leaves both collaborators unset, so they come from the container when first needed.
  ZorvanApiData() = default;
  // Presets both collaborators, which lets a caller supply its own instead of the container's.
  ZorvanApiData(std::shared_ptr<ZorvanConfigProtocol> config, std::shared_ptr<ZorvanHttpConnectionProtocol> connection);

  std::string url() override;
  std::shared_ptr<ZorvanRequest> socialFriends(const std::optional<ZorvanToken>& token,
                                               const std::optional<std::string>& provider,
                                               const std::optional<std::string>& clientId,
                                               const std::optional<Value>& ids) override;
  std::shared_ptr<ZorvanRequest> geoip() override;

 private:
  // Static because it uses no member: the caller passes the connection in.
  static std::shared_ptr<ZorvanRequest> request(std::string address, std::optional<std::string> token,
                                                std::optional<Value> parameters, std::string method,
                                                std::shared_ptr<ZorvanModel> model,
                                                std::shared_ptr<ZorvanHttpConnectionProtocol> connection);

  // Needed by url() alone, so a geo-IP request never touches it.
  Lazy<ZorvanConfigProtocol> config_;
  Lazy<ZorvanHttpConnectionProtocol> connection_;
};

}  // namespace zorvan
