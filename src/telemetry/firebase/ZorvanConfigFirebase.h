#pragma once

#include "core/config/ZorvanConfigFirebaseProtocol.h"

namespace zorvan {

// The remote configuration. No remote-configuration client is linked in, so it holds no values:
// a fetch completes at once without an error and no key has a remote text.
class ZorvanConfigFirebase final : public ZorvanConfigFirebaseProtocol {
 public:
  void fetchRemoteConfig(std::function<void(const std::optional<Error>& error)> completion) override;
  std::optional<std::string> getString(const std::string& key) override;
  // Its (empty) values never change.
  std::uint64_t valuesGeneration() const override;
};

}  // namespace zorvan
