/*
 * Checks the device name and device id that the library derives from the platform's device facts.
 * A fake set of facts is installed for each test and removed afterwards, so the results depend
 * only on what the test sets.
 */
#include <gtest/gtest.h>

#include "core/device/Device.h"
#include "platform/device/FakeDeviceFacts.h"

namespace zorvan {
namespace {

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::setDeviceFacts(facts_); }
  void TearDown() override { platform::setDeviceFacts(nullptr); }
  std::shared_ptr<platform::FakeDeviceFacts> facts_ = std::make_shared<platform::FakeDeviceFacts>();
};

// The version counts only if the whole text is one finite number, and is written with one decimal:
// 22.04 gives 22.0, while 17.4.1, "17 beta", nan and the overflowing 1e400 all give 0.0.
TEST_F(DeviceTest, DeviceNameReadsTheVersionAsOneNumber) {
  struct Case {
    const char* model;
    const char* version;
    const char* name;
  } cases[] = {
      {"iPhone", "17.4", "iPhone / 17.4"},
      {"iPhone", "17.4.1", "iPhone / 0.0"},
      {"iPad", "17", "iPad / 17.0"},
      {"Linux", "22.04", "Linux / 22.0"},
      {"iPhone", "", "iPhone / 0.0"},
      {"iPhone", "17 beta", "iPhone / 0.0"},
      {"iPhone", "nan", "iPhone / 0.0"},
      {"iPhone", "1e400", "iPhone / 0.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    facts_->setModel(c.model);
    facts_->setSystemVersion(c.version);
    EXPECT_EQ(deviceName(), c.name);
    EXPECT_EQ(signUpDeviceName(), c.name);
  }
}

TEST_F(DeviceTest, DeviceIdIsTheIdentifierForTheVendor) {
  facts_->setIdentifierForVendor("6F1C2A53-9D4E-4B7A-8E21-3C5D7F90A1B2");
  EXPECT_EQ(deviceId(), "6F1C2A53-9D4E-4B7A-8E21-3C5D7F90A1B2");
  // Without a vendor identifier the id is absent; no substitute is made up.
  facts_->setIdentifierForVendor(std::nullopt);
  EXPECT_EQ(deviceId(), std::nullopt);
}

}  // namespace
}  // namespace zorvan
