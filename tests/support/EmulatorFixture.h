#pragma once

#include <memory>

#include "emulator/Emulator.h"
#include "network/connection/ZorvanConnectionManager.h"
#include "network/connection/ZorvanHttpConnection.h"
#include "platform/device/FakeDeviceFacts.h"
#include "platform/http/CurlHttpClient.h"
#include "support/LoopbackServices.h"
#include "support/RuntimeFixture.h"

namespace zorvan::testing {

// The real HTTP path against the service emulator on loopback: the service addresses point at
// it, the network counts as reachable, and the connection sends through its own libcurl client.
class EmulatorFixture : public RuntimeFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the main queue until the flag is set (or a real-time timeout passes).
  bool waitFor(const bool& flag, platform::Duration timeout = std::chrono::seconds(10));

  LoopbackServices loopback_;
  emulator::Emulator& emulator_ = loopback_.emulator;
  std::shared_ptr<platform::FakeDeviceFacts> device_;
  std::shared_ptr<platform::CurlHttpClient>& client_ = loopback_.client;
  std::shared_ptr<ZorvanHttpConnection>& connection_ = loopback_.connection;
};

}  // namespace zorvan::testing
