// The demo game: a small host that links the library the way a game does. It starts the
// publisher's services locally (the emulator, on a free loopback port), writes its own Info.plist
// into a temporary application directory, forwards its launch and scene events, starts the library
// and prints, in order, every callback it receives and every request the services received.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <unistd.h>

#include <zorvan/ZorvanDelegate.h>
#include <zorvan/ZorvanSDK.h>

#include "core/container/Container.h"
#include "core/settings/ServiceAddresses.h"
#include "core/storage/ZorvanStorageDataProtocol.h"
#include "emulator/Emulator.h"
#include "platform/application/OpenURLContext.h"
#include "platform/application/Application.h"
#include "platform/application/PropertyList.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/http/HttpClient.h"
#include "platform/log/LogSink.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/RunLoop.h"
#include "platform/secure/SecureStore.h"

#include "DemoGame.h"
#include "Scenes.h"

namespace {

using namespace zorvan;
using namespace demo;

// The library's own log lines are kept for the end of the run: they would drown the story.
class QuietLog : public platform::LogSink {
 public:
  void write(platform::LogLevel, std::string_view line) override {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// A request's address as the story prints it: session and payment tokens travel in some queries.
std::string withoutSecrets(std::string target) {
  for (const char* key : {"access_token=", "auth=", "token="}) {
    for (auto at = target.find(key); at != std::string::npos; at = target.find(key, at)) {
      if (at > 0 && target[at - 1] != '?' && target[at - 1] != '&') {
        ++at;
        continue;
      }
      at += std::string(key).size();
      const auto end = target.find('&', at);
      target.replace(at, (end == std::string::npos ? target.size() : end) - at, "...");
    }
  }
  return target;
}

}  // namespace

// "--log" also prints the library's own log lines at the end.
int main(int argc, char** argv) {
  const bool verbose = argc > 1 && std::string(argv[1]) == "--log";
  platform::RunLoop::main().attachCurrentThread();
  auto log = std::make_shared<QuietLog>();
  platform::setLogSink(log);

  say("Zorvan demo game");
  say("");
  emulator::Emulator services;
  if (services.start() < 0) {
    std::cerr << "could not start the local services" << std::endl;
    return 1;
  }
  services.geoip().setCountry("DE");
  services.parameters().setParameterSet("demo", Value{{"ZorvanSkinName", "winter"},
                                                      {"ZorvanLicenseAgreementEnabled", false}});
  services.setRequestObserver([](const emulator::Request& request) {
    say("  services received  " + request.method + " " + withoutSecrets(request.target));
  });
  setServiceAddresses(ServiceAddresses::fromJson(services.settingsJson()));
  const auto root = std::filesystem::temp_directory_path() / ("zorvan-demo-" + std::to_string(::getpid()));
  auto game = std::make_shared<DemoGame>();
  // A picture of each screen the player reads goes into this folder.
  const char* pictures = std::getenv("ZORVAN_DEMO_SCREENS");
  Player player(pictures && *pictures ? pictures : "demo-screens");
  DemoContext story(services, game, player, root);
  story.step("The publisher's services run locally at " + services.baseUrl());

  std::filesystem::create_directories(root / "app");
  const Value info{{"CFBundleIdentifier", "com.example.demo"},
                   {"ZorvanClientId", "demo-client"},
                   {"ZorvanAppConfig", "demo"},
                   {"ZorvanDevMode", true},
                   {"ZorvanGameAppName", "Demo Quest"},
                   {"ZorvanAppReviewEnabled", true},
                   // Purchases on the US storefront go through the web pay station.
                   {"ZorvanBillingXsollaEnabled", true},
                   {"ZorvanPushNotificationEnabled", true},
                   // Sign-in with VK, whose pages the local services play.
                   {"VKAppID", emulator::VkProviderService::kAppId},
                   {"VKClientSecret", "demo-vk-client-secret"},
                   // The demo tells its story on the terminal, so its output is not captured.
                   {"ZorvanLogCollectorEnabled", false}};
  Value appInfo = info;
  prepareAnalyticsApp(services, root / "app", appInfo);
  std::ofstream(root / "app" / "Info.plist") << *platform::serializePropertyList(appInfo, platform::PropertyListFormat::xml);
  auto application = std::make_shared<platform::Application>((root / "app").string(), (root / "data").string());
  platform::Application::setCurrent(application);
  story.step("The game's Info.plist: client id demo-client, parameter set \"demo\", development mode");
  prepareEngagement(story);

  story.step("The game forwards its launch and activation");
  const bool launched = ZorvanSDK::didFinishLaunchingWithOptions(*application, std::nullopt);
  say(std::string("  launch hook answered ") + (launched ? "true" : "false"));
  ZorvanSDK::sceneDidBecomeActive();

  story.step("The game calls initialize and runs its frames until the library is ready");
  ZorvanSDK::initialize(game);
  if (!game->waitFor("zorvanOnInitializeResult", 0)) {
    std::cerr << "the library did not finish its start-up" << std::endl;
    return 1;
  }
  say(std::string("  isInitialized: ") + (ZorvanSDK::isInitialized() ? "true" : "false"));
  auto storage = Container::shared()->resolve<ZorvanStorageDataProtocol>();
  platform::RunLoop::main().runUntil([&] { return storage->loadString("locale").has_value(); },
                                     std::chrono::seconds(5));  // the country arrives on its own
  say("  stored country (locale): " + storage->loadString("locale").value_or("(none)"));
  trackingPromptAtStart(story);

  story.step("A friend's invitation link opens the game");
  ZorvanSDK::sceneOpenUrl({{*platform::Url::parse("demo://invite/friend-42"), std::nullopt}});
  pump(std::chrono::milliseconds(50));

  // The story's further parts, each in its own file (Scenes.h), go here in story order.
  analyticsBeforeTheLicence(story);
  licenceAgreementScene(story);
  signInWithTheOwnAccount(story);
  profileScene(story);
  signInWithAProvider(story);
  analyticsAfterTheLicence(story);
  reviewAndTroubles(story);
  purchaseScene(story);
  webPayScene(story);
  engagementScene(story);

  story.step("The game goes to the background, comes back, and ends");
  ZorvanSDK::sceneDidEnterBackground();
  ZorvanSDK::sceneWillEnterForeground();
  ZorvanSDK::sceneWillTerminate();
  pump(std::chrono::milliseconds(50));

  if (verbose) {
    say("");
    say("The library's log:");
    for (auto& line : log->lines()) say("  " + line);
  }
  say("");
  say("Done.");
  platform::shutdownHttpClient();
  services.stop();
  platform::setStandardUserDefaults(nullptr);
  platform::setStandardSecureStore(nullptr);
  platform::shutdownGlobalExecutor();
  std::filesystem::remove_all(root);
  return 0;
}
