// What ABTestGetInteger and ABTestGetString cost the game's thread once the library has started
// with a remote configuration and a parameter set of 1,000 keys each, next to the same lookups in
// a std::unordered_map in the same run. Each call is timed on its own (p50, p99 in ns); the keys rotate
// over the whole set, half answered by the remote configuration and half by the parameter set.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <unordered_map>
#include <vector>

#include <unistd.h>

#include <zorvan/ZorvanSDK.h>

#include "core/settings/ServiceAddresses.h"
#include "emulator/Emulator.h"
#include "platform/application/PropertyList.h"
#include "platform/runtime/RunLoop.h"

#include "CallTimes.h"
#include "GameWorld.h"
#include "Goals.h"

namespace {

using namespace zorvan;
constexpr int kKeys = 1000;

std::string key(int i) { return "ZorvanExperiment" + std::to_string(i); }

// A started library whose remote configuration holds the even keys and whose parameter set holds
// the odd ones (and the even ones with other values, which the remote configuration wins over).
struct World {
  emulator::Emulator emulator;
  std::filesystem::path root;
  bool started = false;

  World() {
    platform::RunLoop::main().attachCurrentThread();
    emulator.start();
    setServiceAddresses(ServiceAddresses::fromJson(emulator.settingsJson()));
    platform::setLogSink(std::make_shared<bench::SilentSink>());
    Value parameters = Value::object();
    std::map<std::string, std::string> remote;
    for (int i = 0; i < kKeys; ++i) {
      parameters[key(i)] = std::to_string(i);  // texts, which both the integer and the text lookup read
      if (i % 2 == 0) remote[key(i)] = std::to_string(i * 10);
    }
    emulator.parameters().setParameterSet("bench", parameters);
    emulator.remoteConfig().setValues(remote);
    root = std::filesystem::temp_directory_path() / ("zorvan-bench-ab-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "app");
    Value info{{"CFBundleIdentifier", "com.example.bench"}, {"ZorvanClientId", "bench-client"},
               {"ZorvanAppConfig", "bench"}, {"ZorvanLogCollectorEnabled", false}};
    std::ofstream(root / "app" / "Info.plist") << *platform::serializePropertyList(info, platform::PropertyListFormat::xml);
    std::ofstream(root / "app" / "GoogleService-Info.plist")
        << *platform::serializePropertyList(emulator.firebaseProject().googleServiceInfo(), platform::PropertyListFormat::xml);
    bench::launchGame((root / "app").string(), (root / "data").string());
    ZorvanSDK::initialize(nullptr);
    started = platform::RunLoop::main().runUntil(
        [] {
          return ZorvanSDK::isInitialized() && ZorvanSDK::ABTestGetInteger(key(2), -1) == 20 &&
                 ZorvanSDK::ABTestGetString(key(3), "") == "3";
        },
        std::chrono::seconds(30));
  }
  ~World() {
    ZorvanSDK::sceneDidEnterBackground();
    bench::endGame(emulator, root);
  }
};

World& world() {
  static World w;
  return w;
}

std::vector<std::string> keys() {
  std::vector<std::string> all;
  for (int i = 0; i < kKeys; ++i) all.push_back(key(i));
  return all;
}

void BM_UnorderedMapLookup(benchmark::State& state) {
  std::unordered_map<std::string, Value> map;
  for (int i = 0; i < kKeys; ++i) map.emplace(key(i), i);
  const auto names = keys();
  int n = 0;
  timeEachCall(state, [&] {
    auto it = map.find(names[n++ % kKeys]);
    std::int64_t value = it != map.end() && it->second.is_number_integer() ? it->second.get<std::int64_t>() : 0;
    benchmark::DoNotOptimize(value);
  });
  bench::keepBaseline("mean", state.counters["mean_ns"]);
  bench::keepBaseline("p99", state.counters["p99_ns"]);
}
BENCHMARK(BM_UnorderedMapLookup)->Iterations(100'000);

// Each call asks for the next key, round the whole set. Goal: p99 <= 20 us, mean <= 5x the map's.
template <class Get>
void lookUpEachKey(benchmark::State& state, const char* name, Get&& get) {
  if (!world().started) {
    state.SkipWithError("the library did not start");
    return;
  }
  const auto names = keys();
  int n = 0;
  timeEachCall(state, [&] { benchmark::DoNotOptimize(get(names[n++ % kKeys])); });
  const double mean = state.counters["mean_ns"], p99 = state.counters["p99_ns"];
  const double mapMean = bench::baselineOf("mean"), mapP99 = bench::baselineOf("p99");
  const double vsMap = bench::ratio(mean, mapMean);
  bench::goal(state, name,
              {bench::figure(mean, "ns", "mean") + ", " + bench::figure(p99, "ns", "p99"),
               bench::figure(mapMean, "ns", "std::unordered_map: mean") + ", " + bench::figure(mapP99, "ns", "p99"),
               vsMap, "p99 <= 20 us; mean <= 5x the map", p99 <= 20'000 && vsMap <= 5});
}

void BM_ABTestGetInteger(benchmark::State& state) {
  lookUpEachKey(state, "ABTestGetInteger", [](const std::string& key) { return ZorvanSDK::ABTestGetInteger(key, -1); });
}
BENCHMARK(BM_ABTestGetInteger)->Iterations(100'000);

void BM_ABTestGetString(benchmark::State& state) {
  lookUpEachKey(state, "ABTestGetString", [](const std::string& key) { return ZorvanSDK::ABTestGetString(key, "none"); });
}
BENCHMARK(BM_ABTestGetString)->Iterations(100'000);

}  // namespace

ZORVAN_BENCH_MAIN()
