#pragma once

#include <functional>
#include <optional>
#include <string>

#include <zorvan/Error.h>

namespace zorvan {

// The remote configuration as configuration lookup sees it.
class ZorvanConfigFirebaseProtocol {
 public:
  virtual ~ZorvanConfigFirebaseProtocol() = default;
  // Fetches and activates the remote values; the completion runs once, whatever the outcome.
  virtual void fetchRemoteConfig(std::function<void(const std::optional<Error>& error)> completion) = 0;
  // The remote text of the key; none or an empty text means the remote holds nothing for it.
  virtual std::optional<std::string> getString(const std::string& key) = 0;
};

}  // namespace zorvan
