#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/config/ZorvanConfigFirebaseProtocol.h"
#include "core/container/Lazy.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "platform/firebase/RemoteConfigClient.h"

namespace zorvan {

// The remote configuration: fetches and activates the Firebase app's Remote Config template and
// answers its texts. Before the first fetch it holds no client and answers nothing; from then on
// it answers the activated values (those of the last launch until a fetch brings new ones).
class ZorvanConfigFirebase final : public ZorvanConfigFirebaseProtocol {
 public:
  // The least time between two fetches that reach the service.
  static constexpr double kMinimumFetchIntervalSeconds = 12.0;

  void fetchRemoteConfig(std::function<void(const std::optional<Error>& error)> completion) override;
  // A key written with "Tarvo" in front is looked up with "Zorvan" in its place.
  std::optional<std::string> getString(const std::string& key) override;
  // Moves whenever the activated values change.
  std::uint64_t valuesGeneration() const override;

  // The client, once a fetch has started.
  std::shared_ptr<platform::RemoteConfigClient> remoteConfig() const;

 private:
  std::shared_ptr<platform::RemoteConfigClient> sharedClient();

  mutable std::mutex mutex_;
  std::shared_ptr<platform::RemoteConfigClient> remoteConfig_;
  // The same client, for valuesGeneration() on every configuration lookup without the lock; never
  // replaced once set, and kept alive by remoteConfig_.
  std::atomic<platform::RemoteConfigClient*> client_{nullptr};
  Lazy<ZorvanLoggerProtocol> logger_;
};

}  // namespace zorvan
