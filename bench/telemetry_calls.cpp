// What crashLog and trackSentryWithEvent cost the game's thread (each call timed on its own, p50
// and p99), next to a plain formatted line into a std::string in the same run. The Sentry events
// go to the emulator on loopback; their sending happens off the timed thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

#include <zorvan/ZorvanSDK.h>

#include "core/container/Container.h"
#include "core/settings/ServiceAddresses.h"
#include "emulator/Emulator.h"
#include "platform/application/Application.h"
#include "platform/application/PropertyList.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/log/LogSink.h"
#include "platform/secure/SecureStore.h"
#include "sdk/facade/FacadeTesting.h"
#include "telemetry/crash/ZorvanSentry.h"

namespace {

using namespace zorvan;
using Clock = std::chrono::steady_clock;

class SilentSink : public platform::LogSink {
 public:
  void write(platform::LogLevel, std::string_view) override {}
};

// The emulator, a game with a Sentry DSN, and a fresh facade whose Sentry client has started.
struct World {
  emulator::Emulator emulator;
  std::filesystem::path root;
  std::shared_ptr<ZorvanSentry> sentry;

  World() {
    emulator.start();
    setServiceAddresses(ServiceAddresses::fromJson(emulator.settingsJson()));
    platform::setLogSink(std::make_shared<SilentSink>());
    root = std::filesystem::temp_directory_path() / ("zorvan-bench-telemetry-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "app");
    Value info{{"CFBundleIdentifier", "com.example.bench"},
               {"ZorvanDsnSentry", emulator::SentryService::dsn(emulator.baseUrl())},
               {"ZorvanDevMode", false}};
    std::ofstream(root / "app" / "Info.plist") << *platform::serializePropertyList(info, platform::PropertyListFormat::xml);
    platform::Application::setCurrent(
        std::make_shared<platform::Application>((root / "app").string(), (root / "data").string()));
    Container::setShared(std::make_shared<Container>());
    testing::installFreshFacade();
    sentry = std::dynamic_pointer_cast<ZorvanSentry>(Container::shared()->resolve<ZorvanSentryProtocol>());
    sentry->didFinishLaunching(true);
  }
  ~World() {
    sentry->waitForDelivery(std::chrono::seconds(30));
    sentry.reset();
    testing::resetFacade();
    platform::setStandardUserDefaults(nullptr);
    platform::setStandardSecureStore(nullptr);
    emulator.stop();
    std::filesystem::remove_all(root);
  }
};

World& world() {
  static World w;
  return w;
}

// Times each call apart and reports the median and the 99th percentile in microseconds. Every
// `settle` calls the untimed `between` runs (the sender catches up, so no backlog is measured).
template <class Call, class Between>
void perCall(benchmark::State& state, Call&& call, Between&& between, int settle) {
  std::vector<double> micros;
  micros.reserve(100'000);
  int n = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    call(n);
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (++n % settle == 0) {
      state.PauseTiming();
      between();
      state.ResumeTiming();
    }
  }
  std::sort(micros.begin(), micros.end());
  if (micros.empty()) return;
  state.counters["p50_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

void BM_PlainFormattedLine(benchmark::State& state) {
  std::string line;
  perCall(
      state,
      [&](int n) {
        line = "Game: level " + std::to_string(n) + " loaded";
        benchmark::DoNotOptimize(line);
      },
      [] {}, 1000);
}
BENCHMARK(BM_PlainFormattedLine)->Iterations(20'000);

void BM_CrashLog(benchmark::State& state) {
  world();
  perCall(
      state, [](int n) { ZorvanSDK::crashLog("Game", "level " + std::to_string(n) + " loaded"); }, [] {}, 1000);
}
BENCHMARK(BM_CrashLog)->Iterations(20'000);

void BM_CrashLogv(benchmark::State& state) {
  world();
  perCall(
      state, [](int n) { ZorvanSDK::crashLogv("level %d of %@ took %.1f s", {Value(n), Value("forest"), Value(1.5)}); },
      [] {}, 1000);
}
BENCHMARK(BM_CrashLogv)->Iterations(20'000);

void BM_TrackSentryWithEvent(benchmark::State& state) {
  auto& w = world();
  perCall(
      state,
      [](int n) { ZorvanSDK::trackSentryWithEvent("level_up", Value{{"level", n}, {"world", "forest"}}); },
      [&] { w.sentry->waitForDelivery(std::chrono::seconds(30)); }, 100);
}
BENCHMARK(BM_TrackSentryWithEvent)->Iterations(2'000);

}  // namespace

BENCHMARK_MAIN();
