#pragma once

namespace zorvan {

// Whether the network is reachable now; a fresh probe on every call.
class ZorvanConnectionManagerProtocol {
 public:
  virtual ~ZorvanConnectionManagerProtocol() = default;
  virtual bool internetConnected() = 0;
};

}  // namespace zorvan
