#pragma once

#include <zorvan/ZorvanConnectionManagerProtocol.h>

namespace zorvan {

// Answers from a fresh reachability probe at every call; nothing is cached.
class ZorvanConnectionManager final : public ZorvanConnectionManagerProtocol {
 public:
  bool internetConnected() override;
};

}  // namespace zorvan
