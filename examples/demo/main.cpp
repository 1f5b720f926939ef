// The demo game, first version: a small host that gives the library an application of its own,
// reads its configuration and keeps state across runs. Run it twice and watch the counter.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "core/config/ZorvanBundle.h"
#include "core/config/ZorvanConfig.h"
#include "core/config/ZorvanJsonConfig.h"
#include "core/container/Container.h"
#include "core/storage/ZorvanStorageData.h"
#include "platform/application/Application.h"
#include "platform/application/PropertyList.h"
#include "platform/application/ResourceBundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/secure/SecureStore.h"
#include "telemetry/firebase/ZorvanConfigFirebase.h"

namespace fs = std::filesystem;
using namespace zorvan;

namespace {

// The game's Info.plist: what a game ships to configure the library.
const Value kInfo = {
    {"CFBundleIdentifier", "com.example.zorvan-demo"},
    {"ZorvanClientId", "demo-client"},
    {"ZorvanAppConfig", "DemoGame"},
    {"ZorvanDevMode", true},
};

// A directory that survives between runs, so the second run finds what the first one stored.
fs::path demoRoot(int argc, char** argv) {
  if (argc > 1) return argv[1];
  return fs::temp_directory_path() / "zorvan-demo";
}

std::shared_ptr<platform::Application> installApplication(const fs::path& root) {
  fs::create_directories(root / "app");
  std::ofstream(root / "app/Info.plist") << *platform::serializePropertyList(kInfo, platform::PropertyListFormat::xml);
  auto application = std::make_shared<platform::Application>((root / "app").string(), (root / "data").string());
  platform::Application::setCurrent(application);
  return application;
}

// The services this demo uses, as the library will register them.
void registerServices() {
  auto container = std::make_shared<Container>();
  container->registerService<ZorvanBundleProtocol>(
      [](Container&) { return std::make_shared<ZorvanBundle>(platform::resourceBundle()); });
  container->registerService<ZorvanConfigFirebaseProtocol>(
      [](Container&) { return std::make_shared<ZorvanConfigFirebase>(); });
  container->registerService<ZorvanStorageDataProtocol>([](Container&) { return std::make_shared<ZorvanStorageData>(); });
  container->registerService<ZorvanJsonConfigProtocol>([](Container&) { return std::make_shared<ZorvanJsonConfig>(); });
  container->registerService<ZorvanConfigProtocol>(
      [](Container& c) { return std::make_shared<ZorvanConfig>(c.resolve<ZorvanJsonConfigProtocol>()); });
  Container::setShared(container);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path root = demoRoot(argc, argv);
  auto application = installApplication(root);
  std::cout << "Application directory: " << application->applicationDirectory() << "\n"
            << "Data directory:        " << application->dataDirectory() << "\n\n";

  registerServices();
  auto container = Container::shared();
  auto jsonConfig = container->resolve<ZorvanJsonConfigProtocol>();
  auto config = container->resolve<ZorvanConfigProtocol>();
  auto bundle = container->resolve<ZorvanBundleProtocol>();
  auto storage = container->resolve<ZorvanStorageDataProtocol>();

  std::cout << "Configuration from Info.plist:\n"
            << "  ZorvanClientId       = " << jsonConfig->getString("ZorvanClientId", "(none)") << "\n"
            << "  parameter-set name   = " << std::static_pointer_cast<ZorvanJsonConfig>(jsonConfig)
                                                  ->appConfigName()
                                                  .value_or("(none)")
            << "\n"
            << "  development mode     = " << (config->isDevMode() ? "on" : "off") << "\n"
            << "  ZorvanLevelCap       = " << jsonConfig->getInteger("ZorvanLevelCap", 50) << " (not set: the default)\n\n";

  // State kept in user defaults and in the secure store, read back by the next run.
  const std::int64_t run = storage->loadInt64("demo_run_count") + 1;
  storage->saveInt64(run, "demo_run_count");
  std::cout << "This is run " << run << (run == 1 ? " (run the demo again to see it grow)" : "") << "\n";

  if (auto token = storage->loadTokenFromDefaults()) {
    std::cout << "A session token stored by an earlier run was found in the secure store.\n";
  } else {
    storage->saveTokenToDefaults(ZorvanToken("demo-access-token", 0, 3600));
    std::cout << "No session token yet: one is stored in the secure store for the next run.\n";
  }
  std::cout << "Resource bundle text \"welcome\": " << bundle->string("welcome") << "\n";

  // Everything written reaches the disk before the process ends.
  platform::standardUserDefaults()->synchronize();
  platform::standardSecureStore()->synchronize();
  std::cout << "\nState saved under " << (root / "data").string() << "; remove that folder to start over.\n";
  return 0;
}
