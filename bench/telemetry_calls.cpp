// What crashLog and trackSentryWithEvent cost the game's thread (each call timed on its own, p50
// and p99 in ns), next to a plain formatted line into a std::string in the same run. The Sentry events
// go to the emulator on loopback; their sending happens off the timed thread.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <zorvan/ZorvanSDK.h>

#include "core/container/Container.h"
#include "core/settings/ServiceAddresses.h"
#include "emulator/Emulator.h"
#include "platform/application/Application.h"
#include "platform/application/PropertyList.h"
#include "sdk/facade/FacadeTesting.h"
#include "telemetry/crash/ZorvanSentry.h"

#include "CallTimes.h"
#include "GameWorld.h"
#include "Goals.h"

namespace {

using namespace zorvan;

// The emulator, a game with a Sentry DSN, and a fresh facade whose Sentry client has started.
struct World {
  emulator::Emulator emulator;
  std::filesystem::path root;
  std::shared_ptr<ZorvanSentry> sentry;

  World() {
    emulator.start();
    setServiceAddresses(ServiceAddresses::fromJson(emulator.settingsJson()));
    platform::setLogSink(std::make_shared<bench::SilentSink>());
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
    bench::endGame(emulator, root);
  }
};

World& world() {
  static World w;
  return w;
}

void BM_PlainFormattedLine(benchmark::State& state) {
  std::string line;
  int n = 0;
  timeEachCall(state, [&] {
    line = "Game: level " + std::to_string(++n) + " loaded";
    benchmark::DoNotOptimize(line);
  });
  bench::keepBaseline("p99 ns", state.counters["p99_ns"]);
}

// Goal: p99 <= 20 us, against the formatted line's p99 of this run.
void telemetryGoal(benchmark::State& state, const char* name) {
  bench::p99Goal(state, name, state.counters["p99_ns"], bench::baselineOf("p99 ns"),
                 "a formatted line into a std::string", 20'000);
}
BENCHMARK(BM_PlainFormattedLine)->Iterations(20'000);

void BM_CrashLog(benchmark::State& state) {
  world();
  int n = 0;
  timeEachCall(state, [&] { ZorvanSDK::crashLog("Game", "level " + std::to_string(++n) + " loaded"); });
  telemetryGoal(state, "crashLog");
}
BENCHMARK(BM_CrashLog)->Iterations(20'000);

void BM_CrashLogv(benchmark::State& state) {
  world();
  int n = 0;
  timeEachCall(state, [&] {
    ZorvanSDK::crashLogv("level %d of %@ took %.1f s", {Value(++n), Value("forest"), Value(1.5)});
  });
  telemetryGoal(state, "crashLogv");
}
BENCHMARK(BM_CrashLogv)->Iterations(20'000);

void BM_TrackSentryWithEvent(benchmark::State& state) {
  auto& w = world();
  int n = 0;
  // The frame lets the sender catch up, so that no backlog of earlier events is measured.
  timeEachCall(
      state, [&] { ZorvanSDK::trackSentryWithEvent("level_up", Value{{"level", ++n}, {"world", "forest"}}); },
      [&] { w.sentry->waitForDelivery(std::chrono::seconds(30)); }, 5'000);
  telemetryGoal(state, "trackSentryWithEvent");
}
BENCHMARK(BM_TrackSentryWithEvent)->Iterations(2'000);

}  // namespace

ZORVAN_BENCH_MAIN()
