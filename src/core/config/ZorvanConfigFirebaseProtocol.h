#pragma once

#include <cstdint>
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
  // A number that moves (any thread, never blocking) whenever getString may answer differently for
  // some key, for example after fetched values were activated; it moves after the new values are
  // readable. Configuration lookup keeps the remote texts it has read until this number moves, so a
  // change it is not told of stays unseen.
  virtual std::uint64_t valuesGeneration() const = 0;
};

}  // namespace zorvan
