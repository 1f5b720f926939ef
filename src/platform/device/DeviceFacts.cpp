#include "platform/device/DeviceFacts.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <mutex>

#include "platform/application/Application.h"
#include "platform/device/SystemDeviceFacts.h"

namespace zorvan::platform {

namespace {
struct Installed {
  std::mutex mutex;
  std::shared_ptr<DeviceFacts> facts;  // set by setDeviceFacts
  std::shared_ptr<DeviceFacts> system;  // the system's, for the vendor below
  std::string systemVendorBundle;
};

Installed& installed() {
  static auto* state = new Installed;
  return *state;
}
}  // namespace

std::string DeviceFacts::systemName() const {
  utsname names{};
  if (uname(&names) != 0) return "Linux";
  return names.sysname;
}

std::string DeviceFacts::name() const {
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) return {};
  return host;
}

std::shared_ptr<DeviceFacts> deviceFacts() {
  auto& state = installed();
  {
    std::lock_guard lock(state.mutex);
    if (state.facts) return state.facts;
  }
  // The vendor is the running application's, from its Info.plist; read outside our lock, and
  // followed when the game or a test installs another application.
  std::string bundle = Application::current()->bundleIdentifier().value_or("");
  std::lock_guard lock(state.mutex);
  if (state.facts) return state.facts;
  if (!state.system || state.systemVendorBundle != bundle) {
    SystemDeviceFacts::Sources sources;
    sources.bundleIdentifier = bundle;
    state.system = std::make_shared<SystemDeviceFacts>(std::move(sources));
    state.systemVendorBundle = std::move(bundle);
  }
  return state.system;
}

void setDeviceFacts(std::shared_ptr<DeviceFacts> facts) {
  std::lock_guard lock(installed().mutex);
  installed().facts = std::move(facts);
}

}  // namespace zorvan::platform
