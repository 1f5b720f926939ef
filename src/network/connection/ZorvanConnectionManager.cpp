#include "network/connection/ZorvanConnectionManager.h"

#include "core/settings/ServiceAddresses.h"
#include "platform/network/Reachability.h"

namespace zorvan {

bool ZorvanConnectionManager::internetConnected() {
  if (platform::isNetworkKnownReachable()) return true;
  // The hosts the connection sends to: when all of them are local, no network is needed.
  const ServiceAddresses a = serviceAddresses();
  return platform::isNetworkReachable({a.accountDev, a.accountProd, a.portalDev, a.portalProd, a.geoip, a.billingDev,
                                       a.billingProd, a.monitoring, a.parameters, a.skins});
}

}  // namespace zorvan
