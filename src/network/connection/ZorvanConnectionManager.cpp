#include "network/connection/ZorvanConnectionManager.h"

#include "core/settings/ServiceAddresses.h"
#include "platform/network/Reachability.h"

namespace zorvan {

bool ZorvanConnectionManager::internetConnected() {
  if (platform::isNetworkKnownReachable()) return true;
  // The hosts the connection sends to: when all of them are local, no network is needed. That
  // answer is kept with the addresses, and the network's with the watch: a call copies nothing.
  return platform::isNetworkReachable(publisherServicesAreLocal() ? platform::ServiceHosts::loopback
                                                                  : platform::ServiceHosts::remote);
}

}  // namespace zorvan
