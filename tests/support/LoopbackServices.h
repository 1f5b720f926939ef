#pragma once

#include <memory>

#include "emulator/Emulator.h"
#include "network/connection/ZorvanHttpConnection.h"
#include "platform/http/CurlHttpClient.h"

namespace zorvan::testing {

// The publisher's services on loopback for a fixture of any kind: the emulator listening, the
// service addresses pointing at it, the network counted as reachable, and a connection that sends
// through a libcurl client of its own.
class LoopbackServices {
 public:
  // False when the emulator could not listen.
  bool start();
  // Closes the client's kept-alive connections first, so that the emulator need not wait them
  // out; then stops it and puts the addresses and the reachability back.
  void stop();

  emulator::Emulator emulator;
  std::shared_ptr<platform::CurlHttpClient> client;
  std::shared_ptr<ZorvanHttpConnection> connection;
};

}  // namespace zorvan::testing
