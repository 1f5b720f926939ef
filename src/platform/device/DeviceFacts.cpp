#include "platform/device/DeviceFacts.h"

#include <mutex>

#include "platform/application/Application.h"
#include "platform/device/SystemDeviceFacts.h"

namespace zorvan::platform {

namespace {
std::mutex& factsMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::shared_ptr<DeviceFacts>& installedFacts() {
  static auto* facts = new std::shared_ptr<DeviceFacts>;
  return *facts;
}
}  // namespace

std::shared_ptr<DeviceFacts> deviceFacts() {
  std::lock_guard lock(factsMutex());
  auto& facts = installedFacts();
  if (!facts) {
    // The vendor is the running application's, from its Info.plist.
    SystemDeviceFacts::Sources sources;
    sources.bundleIdentifier = Application::current()->bundleIdentifier().value_or("");
    facts = std::make_shared<SystemDeviceFacts>(std::move(sources));
  }
  return facts;
}

void setDeviceFacts(std::shared_ptr<DeviceFacts> facts) {
  std::lock_guard lock(factsMutex());
  installedFacts() = std::move(facts);
}

}  // namespace zorvan::platform
