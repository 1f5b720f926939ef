#include "support/TestApplication.h"

#include <chrono>
#include <stdexcept>

#include "platform/defaults/UserDefaults.h"
#include "platform/secure/SecureStore.h"

namespace zorvan::testing {

TestApplication::TestApplication(const Value& info, platform::PropertyListFormat format) {
  auto bytes = platform::serializePropertyList(info, format);
  if (!bytes) throw std::invalid_argument("the Info.plist of a test application has no property-list form");
  root_.write("app/Info.plist", *bytes);
  relaunch();
}

void TestApplication::relaunch() {
  // The old process ends first: its exit writes what its stores still hold (the stores may outlive
  // the reset here, kept by work still finishing on other threads).
  platform::flushStandardUserDefaults(std::chrono::seconds(30));
  platform::flushStandardSecureStore(std::chrono::seconds(30));
  platform::setStandardUserDefaults(nullptr);
  platform::setStandardSecureStore(nullptr);
  application_ = std::make_shared<platform::Application>(applicationDirectory(), dataHome());
  platform::Application::setCurrent(application_);
}

TestApplication::~TestApplication() {
  // Stores are closed (their writers joined) before their files are removed.
  platform::setStandardUserDefaults(nullptr);
  platform::setStandardSecureStore(nullptr);
  platform::Application::setCurrent(nullptr);
}

}  // namespace zorvan::testing
