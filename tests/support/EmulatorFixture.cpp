#include "support/EmulatorFixture.h"

#include "core/logging/ZorvanLogger.h"
#include "core/settings/ServiceAddresses.h"
#include "platform/network/Reachability.h"

namespace zorvan::testing {

void EmulatorFixture::SetUp() {
  RuntimeFixture::SetUp();
  ASSERT_GT(emulator_.start(), 0);
  setServiceAddresses(ServiceAddresses::fromJson(emulator_.settingsJson()));
  platform::setReachabilityOverride(true);
  device_ = std::make_shared<platform::FakeDeviceFacts>();
  platform::setDeviceFacts(device_);
  client_ = std::make_shared<platform::CurlHttpClient>();
  connection_ = std::make_shared<ZorvanHttpConnection>(std::make_shared<ZorvanLogger>(),
                                                       std::make_shared<ZorvanConnectionManager>(), client_);
}

void EmulatorFixture::TearDown() {
  // The client closes its kept-alive connections first, so the emulator need not wait them out.
  if (client_) client_->shutdown();
  connection_.reset();
  client_.reset();
  emulator_.stop();
  platform::setDeviceFacts(nullptr);
  platform::setReachabilityOverride(std::nullopt);
  setServiceAddresses(std::nullopt);
  RuntimeFixture::TearDown();
}

bool EmulatorFixture::waitFor(const bool& flag, platform::Duration timeout) {
  return runUntil([&] { return flag; }, timeout);
}

}  // namespace zorvan::testing
