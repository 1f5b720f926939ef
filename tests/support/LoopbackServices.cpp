/*
 * Starts the emulator, then redirects the process-wide addresses and reachability to suit it; stop
 * undoes both.
 */
#include "support/LoopbackServices.h"

#include "core/logging/ZorvanLogger.h"
#include "core/settings/ServiceAddresses.h"
#include "network/connection/ZorvanConnectionManager.h"
#include "platform/network/Reachability.h"

namespace zorvan::testing {

bool LoopbackServices::start() {
  // A failed start returns before any process-wide setting has changed.
  if (emulator.start() <= 0) return false;
  setServiceAddresses(ServiceAddresses::fromJson(emulator.settingsJson()));
  platform::setReachabilityOverride(true);
  client = std::make_shared<platform::CurlHttpClient>();
  connection = std::make_shared<ZorvanHttpConnection>(std::make_shared<ZorvanLogger>(),
                                                      std::make_shared<ZorvanConnectionManager>(), client);
  return true;
}

void LoopbackServices::stop() {
  // The client is still null when start failed, and stop may be called even then.
  if (client) client->shutdown();
  connection.reset();
  client.reset();
  emulator.stop();
  platform::setReachabilityOverride(std::nullopt);
  setServiceAddresses(std::nullopt);
}

}  // namespace zorvan::testing
