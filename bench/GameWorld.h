#pragma once

// What a game sees, shared by the benchmarks that run the facade: the emulator's services under
// the machine's host name (routed to loopback, but no loopback address to the library, so its
// reachability path runs), the default log sink writing standard error into a file, and a game
// directory with its property list. The stores are not opened here.
#include <fcntl.h>
#include <netdb.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <zorvan/ZorvanDelegate.h>
#include <zorvan/ZorvanSDK.h>

#include "core/container/Container.h"
#include "core/settings/ServiceAddresses.h"
#include "emulator/Emulator.h"
#include "platform/application/Application.h"
#include "platform/application/PropertyList.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/http/HttpClient.h"
#include "platform/log/LogSink.h"
#include "platform/secure/SecureStore.h"
#include "sdk/facade/FacadeTesting.h"

namespace zorvan::bench {

// The machine's host name when it resolves to 127.0.0.1 (it is then no loopback address to the
// library); else the loopback address itself.
inline std::string serviceHost() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "127.0.0.1";
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) return "127.0.0.1";
  char address[64] = {};
  getnameinfo(found->ai_addr, found->ai_addrlen, address, sizeof address, nullptr, 0, NI_NUMERICHOST);
  freeaddrinfo(found);
  return std::string(address) == "127.0.0.1" ? std::string(name) : "127.0.0.1";
}

inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Every service address on 127.0.0.1 named by the host instead (set directly: a settings file
// takes plain http for loopback hosts only).
inline ServiceAddresses underHostName(ServiceAddresses a, const std::string& host) {
  for (std::string* address :
       {&a.accountDev, &a.accountProd, &a.portalDev, &a.portalProd, &a.geoip, &a.billingDev, &a.billingProd,
        &a.monitoring, &a.parameters, &a.skins, &a.signUp, &a.signUpBlank, &a.store, &a.webStore, &a.payStation,
        &a.firebaseAnalytics, &a.firebaseRemoteConfig, &a.firebaseAuth, &a.firebaseSecureToken, &a.adjust,
        &a.adjustApp, &a.tiktok, &a.crashReports, &a.firebaseDatabase, &a.pushSender}) {
    *address = replaced(*address, "127.0.0.1", host);
  }
  return a;
}

// Standard error into a file, as log capture would have it; the default sink writes there.
inline void logIntoFile(const std::string& name) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
  if (fd >= 0) {
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  std::printf("log lines in %s\n", path.c_str());
}

// A log sink that drops every line, for the benchmarks that time the library's own work.
class SilentSink : public platform::LogSink {
 public:
  void write(platform::LogLevel, std::string_view) override {}
};

// A fresh launch of the game in these folders, as the game's start makes it: the application made
// current, a fresh container and facade, and the launch hook.
inline std::shared_ptr<platform::Application> launchGame(const std::string& appDirectory,
                                                         const std::string& dataDirectory) {
  auto application = std::make_shared<platform::Application>(appDirectory, dataDirectory);
  platform::Application::setCurrent(application);
  Container::setShared(std::make_shared<Container>());
  testing::installFreshFacade();
  ZorvanSDK::didFinishLaunchingWithOptions(*application, std::nullopt);
  return application;
}

// The end of a benchmark's started game: the facade released, the requests still in flight
// dropped, the stores released, the emulator stopped and the game's folder removed.
inline void endGame(emulator::Emulator& emulator, const std::filesystem::path& root) {
  testing::resetFacade();
  platform::shutdownHttpClient();
  platform::setStandardUserDefaults(nullptr);
  platform::setStandardSecureStore(nullptr);
  emulator.stop();
  std::filesystem::remove_all(root);
}

struct GameWorld {
  emulator::Emulator emulator;
  std::filesystem::path root;
  std::string host;

  explicit GameWorld(const std::string& parameterSet = "bench") {
    if (emulator.start() <= 0) std::abort();
    emulator.parameters().setParameterSet(parameterSet, Value{{"ZorvanSkinName", "sample"}});
    host = serviceHost();
    setServiceAddresses(underHostName(ServiceAddresses::fromJson(emulator.settingsJson()), host));
    std::printf("service host: %s\n", host.c_str());
    root = std::filesystem::temp_directory_path() / ("zorvan-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "app");
    Value info{{"CFBundleIdentifier", "com.example.bench"}, {"ZorvanClientId", "bench-client"},
               {"ZorvanAppConfig", parameterSet}};
    std::ofstream(root / "app" / "Info.plist") << *platform::serializePropertyList(info, platform::PropertyListFormat::xml);
  }
  ~GameWorld() {
    emulator.stop();
    std::filesystem::remove_all(root);
  }
  std::string appDirectory() const { return (root / "app").string(); }
  std::string dataDirectory() const { return (root / "data").string(); }
};

// A game that counts what it is told.
class CountingGame : public ZorvanDelegate {
 public:
  std::atomic<int> initialized{0};
  void zorvanOnInitializeResult(const std::optional<Error>&) override { ++initialized; }
  void zorvanOnAuthorizeWithResult(const std::optional<ZorvanToken>&, const std::optional<Error>&) override {}
  void zorvanOnLogout() override {}
  void zorvanOnInviteWithResult(const std::optional<std::string>&, const std::optional<Error>&) override {}
  void zorvanOnPurchaseProductWithResult(const std::shared_ptr<ZorvanPurchase>&, const std::optional<Error>&) override {}
  void zorvanOnPushMessageReceived(const std::shared_ptr<ZorvanMessage>&) override {}
  void zorvanShouldPresentWithViewController(const std::shared_ptr<platform::ViewController>&) override {}
  void zorvanOnRewardedInvite(const std::string&) override {}
  void zorvanOnRewardedInviteLinkRecipient(std::int64_t, const std::string&) override {}
  void zorvanOnGetProductsWithResult(const std::optional<std::vector<std::shared_ptr<ZorvanProduct>>>&,
                                     const std::optional<Error>&) override {}
  void zorvanOnDeleteAccountResult(const std::optional<Error>&) override {}
  void zorvanOnDeleteProgressesResult(const std::optional<Error>&) override {}
  void zorvanOnGetAnalyticsWithConversionData(const Value&) override {}
  void zorvanOnGetAccountWithResult(const std::optional<ZorvanAccountData>&, const std::optional<Error>&) override {}
  void zorvanOnShowWebStoreResult(const Error&) override {}
  void zorvanOnPurchaseXsollaResult(const std::optional<std::string>&, const std::optional<Error>&) override {}
};

inline long residentKilobytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace zorvan::bench
