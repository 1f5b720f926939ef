#pragma once

#include <zorvan/ZorvanConnectionManagerProtocol.h>

namespace zorvan {

// Answers from the network's state as the reachability watch keeps it, and from whether the
// publisher's services are all local, as kept with their addresses: nothing is probed or copied per call.
class ZorvanConnectionManager final : public ZorvanConnectionManagerProtocol {
 public:
  bool internetConnected() override;
};

}  // namespace zorvan
