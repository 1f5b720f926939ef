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
#include "platform/application/UserActivity.h"
#include "platform/application/Application.h"
#include "platform/application/PropertyList.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/http/HttpClient.h"
#include "platform/log/LogSink.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/RunLoop.h"
#include "platform/secure/SecureStore.h"

namespace {

using namespace zorvan;

std::mutex printing;

void say(const std::string& line) {
  std::lock_guard lock(printing);
  std::cout << line << std::endl;
}

std::string describe(const std::optional<Error>& error) {
  return error ? "error " + std::to_string(error->code()) : "no error";
}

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

// The game's callback object: it prints what it hears.
class DemoGame : public ZorvanDelegate {
 public:
  bool initialized = false;

  void zorvanOnInitializeResult(const std::optional<Error>& error) override {
    initialized = true;
    say("  game heard  zorvanOnInitializeResult: " + describe(error));
  }
  void zorvanOnGetProductsWithResult(const std::optional<std::vector<std::shared_ptr<ZorvanProduct>>>& products,
                                     const std::optional<Error>& error) override {
    say("  game heard  zorvanOnGetProductsWithResult: " +
        (products ? std::to_string(products->size()) + " products, " : std::string("no products, ")) + describe(error) +
        " (the store is a stand-in that knows no products yet)");
  }
  void zorvanOnRewardedInvite(const std::string& referrer) override {
    say("  game heard  zorvanOnRewardedInvite: " + referrer);
  }
  void zorvanOnPurchaseXsollaResult(const std::optional<std::string>& status, const std::optional<Error>& error) override {
    say("  game heard  zorvanOnPurchaseXsollaResult: status " + status.value_or("(none)") + ", " + describe(error));
  }
  void zorvanOnAuthorizeWithResult(const std::optional<ZorvanToken>&, const std::optional<Error>& error) override {
    say("  game heard  zorvanOnAuthorizeWithResult: " + describe(error));
  }
  void zorvanOnLogout() override { say("  game heard  zorvanOnLogout"); }
  void zorvanOnGetAccountWithResult(const std::optional<ZorvanAccountData>&, const std::optional<Error>& error) override {
    say("  game heard  zorvanOnGetAccountWithResult: " + describe(error));
  }
  void zorvanOnInviteWithResult(const std::optional<std::string>&, const std::optional<Error>&) override {}
  void zorvanOnPurchaseProductWithResult(const std::shared_ptr<ZorvanPurchase>&, const std::optional<Error>&) override {}
  void zorvanOnPushMessageReceived(const std::shared_ptr<ZorvanMessage>&) override {}
  void zorvanShouldPresentWithViewController(const std::shared_ptr<platform::ViewController>&) override {}
  void zorvanOnRewardedInviteLinkRecipient(std::int64_t, const std::string&) override {}
  void zorvanOnDeleteAccountResult(const std::optional<Error>&) override {}
  void zorvanOnDeleteProgressesResult(const std::optional<Error>&) override {}
  void zorvanOnGetAnalyticsWithConversionData(const Value&) override {}
  void zorvanOnShowWebStoreResult(const Error&) override {}
};

// Runs the game's frames (the main queue) for a while.
void pump(std::chrono::milliseconds span) { platform::RunLoop::main().runFor(span); }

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
  services.parameters().setParameterSet("demo", Value{{"ZorvanSkinName", "sample"},
                                                      {"ZorvanLicenseAgreementEnabled", false}});
  services.setRequestObserver([](const emulator::Request& request) {
    say("  services received  " + request.method + " " + request.target);
  });
  setServiceAddresses(ServiceAddresses::fromJson(services.settingsJson()));
  say("1. The publisher's services run locally at " + services.baseUrl());

  const auto root = std::filesystem::temp_directory_path() / ("zorvan-demo-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "app");
  const Value info{{"CFBundleIdentifier", "com.example.demo"},
                   {"ZorvanClientId", "demo-client"},
                   {"ZorvanAppConfig", "demo"},
                   {"ZorvanDevMode", true},
                   // The demo tells its story on the terminal, so its output is not captured.
                   {"ZorvanLogCollectorEnabled", false}};
  std::ofstream(root / "app" / "Info.plist") << *platform::serializePropertyList(info, platform::PropertyListFormat::xml);
  auto application = std::make_shared<platform::Application>((root / "app").string(), (root / "data").string());
  platform::Application::setCurrent(application);
  say("2. The game's Info.plist: client id demo-client, parameter set \"demo\", development mode");

  say("3. The game forwards its launch and activation");
  const bool launched = ZorvanSDK::didFinishLaunchingWithOptions(*application, std::nullopt);
  say(std::string("  launch hook answered ") + (launched ? "true" : "false"));
  ZorvanSDK::sceneDidBecomeActive();

  say("4. The game calls initialize and runs its frames until the library is ready");
  auto game = std::make_shared<DemoGame>();
  ZorvanSDK::initialize(game);
  platform::RunLoop::main().runUntil([&] { return game->initialized; }, std::chrono::seconds(10));
  if (!game->initialized) {
    std::cerr << "the library did not finish its start-up" << std::endl;
    return 1;
  }
  say(std::string("  isInitialized: ") + (ZorvanSDK::isInitialized() ? "true" : "false"));
  auto storage = Container::shared()->resolve<ZorvanStorageDataProtocol>();
  platform::RunLoop::main().runUntil([&] { return storage->loadString("locale").has_value(); },
                                     std::chrono::seconds(5));  // the country arrives on its own
  say("  stored country (locale): " + storage->loadString("locale").value_or("(none)"));

  say("5. A friend's invitation link opens the game");
  ZorvanSDK::sceneOpenUrl({{*platform::Url::parse("demo://invite/friend-42"), std::nullopt}});
  pump(std::chrono::milliseconds(50));

  say("6. The web pay station sends the player back with its return link");
  auto billing = platform::Url::parse(serviceAddresses().billingProd);
  ZorvanSDK::sceneUserActivity(
      {platform::kUserActivityTypeBrowsingWeb,
       platform::Url::parse("https://" + billing->host().value_or("") + "/payment_callback_success?status=done")});

  say("7. The game goes to the background, comes back, and ends");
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
