/*
 * Layers loopback services and a fake device over the base fixture's clean process state, which is
 * set up first and torn down last.
 */
#include "support/EmulatorFixture.h"

namespace zorvan::testing {

void EmulatorFixture::SetUp() {
  RuntimeFixture::SetUp();
  ASSERT_TRUE(loopback_.start());
  device_ = std::make_shared<platform::FakeDeviceFacts>();
  platform::setDeviceFacts(device_);
}

void EmulatorFixture::TearDown() {
  loopback_.stop();
  platform::setDeviceFacts(nullptr);
  RuntimeFixture::TearDown();
}

bool EmulatorFixture::waitFor(const bool& flag, platform::Duration timeout) {
  return runUntil([&] { return flag; }, timeout);
}

}  // namespace zorvan::testing
