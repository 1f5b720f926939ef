// Time from initialize to zorvanOnInitializeResult against the emulator on loopback, next to the
// same two requests (country, parameter set) sent with plain libcurl in the same run; and the
// resident memory that the facade and its services add after a start-up.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <zorvan/ZorvanDelegate.h>
#include <zorvan/ZorvanSDK.h>

#include "core/container/Container.h"
#include "sdk/facade/FacadeTesting.h"
#include "core/storage/ZorvanStorageDataProtocol.h"
#include "core/settings/ServiceAddresses.h"
#include "emulator/Emulator.h"
#include "platform/application/Application.h"
#include "platform/application/PropertyList.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/log/LogSink.h"
#include "platform/runtime/RunLoop.h"
#include "platform/secure/SecureStore.h"

namespace {

using namespace zorvan;

// Keeps the game's log quiet; the figures are the output.
class SilentSink : public platform::LogSink {
 public:
  void write(platform::LogLevel, std::string_view) override {}
};

// A game that only waits for the initialisation result.
class WaitingGame : public ZorvanDelegate {
 public:
  std::atomic<bool> initialized{false};
  void zorvanOnInitializeResult(const std::optional<Error>&) override { initialized = true; }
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

// The emulator and a game directory, shared by every benchmark of the run.
struct World {
  emulator::Emulator emulator;
  std::filesystem::path root;

  World() {
    emulator.start();
    emulator.parameters().setParameterSet("bench", Value{{"ZorvanSkinName", "sample"}});
    setServiceAddresses(ServiceAddresses::fromJson(emulator.settingsJson()));
    root = std::filesystem::temp_directory_path() / ("zorvan-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "app");
    Value info{{"CFBundleIdentifier", "com.example.bench"}, {"ZorvanClientId", "bench-client"},
               {"ZorvanAppConfig", "bench"}};
    std::ofstream(root / "app" / "Info.plist") << *platform::serializePropertyList(info, platform::PropertyListFormat::xml);
    platform::setLogSink(std::make_shared<SilentSink>());
  }
  ~World() {
    platform::setStandardUserDefaults(nullptr);
    platform::setStandardSecureStore(nullptr);
    emulator.stop();
    std::filesystem::remove_all(root);
  }
  std::string geoipUrl() const { return serviceAddresses().geoip; }
  std::string parametersUrl() const { return serviceAddresses().parameters + "api/get/bench_ios_params"; }
};

World& world() {
  static World w;
  return w;
}

long residentKilobytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// A fresh facade over a fresh container in a game whose stores are open, as at a launch.
std::shared_ptr<WaitingGame> prepare() {
  platform::setStandardUserDefaults(nullptr);
  platform::setStandardSecureStore(nullptr);
  platform::Application::setCurrent(
      std::make_shared<platform::Application>((world().root / "app").string(), (world().root / "data").string()));
  Container::setShared(std::make_shared<Container>());
  testing::installFreshFacade();
  Container::shared()->resolve<ZorvanStorageDataProtocol>()->loadBool("submit_button");  // opens the stores
  return std::make_shared<WaitingGame>();
}

// initialize, then the game's frames until the result arrives.
void startUp(WaitingGame& game) {
  ZorvanSDK::initialize(std::shared_ptr<WaitingGame>(&game, [](WaitingGame*) {}));
  platform::RunLoop::main().runUntil([&] { return game.initialized.load(); }, std::chrono::seconds(10));
}

void finish() {
  ZorvanSDK::sceneDidEnterBackground();  // stops the online timer
  testing::resetFacade();
}

void BM_ResidentMemoryAfterStartUp(benchmark::State& state) {
  // First in the run, so that nothing of the library has been built yet.
  world();
  platform::RunLoop::main().attachCurrentThread();
  const long before = residentKilobytes();
  for (auto _ : state) {
    auto game = prepare();
    startUp(*game);
  }
  state.counters["added_kB"] = static_cast<double>(residentKilobytes() - before);
  finish();
}
// Only the first start-up of the process shows what the library adds.
BENCHMARK(BM_ResidentMemoryAfterStartUp)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

void BM_RawCurlRequests(benchmark::State& state) {
  auto& w = world();
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
  for (auto _ : state) {
    for (const auto& url : {w.geoipUrl(), w.parametersUrl()}) {
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
      curl_easy_perform(curl);
    }
  }
  curl_easy_cleanup(curl);
}
BENCHMARK(BM_RawCurlRequests)->Unit(benchmark::kMillisecond);

void BM_InitializeToResult(benchmark::State& state) {
  world();
  platform::RunLoop::main().attachCurrentThread();
  for (auto _ : state) {
    state.PauseTiming();
    auto game = prepare();
    state.ResumeTiming();
    startUp(*game);
    state.PauseTiming();
    finish();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InitializeToResult)->Unit(benchmark::kMillisecond);


}  // namespace

BENCHMARK_MAIN();
