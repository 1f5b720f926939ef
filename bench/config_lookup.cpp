// A typed configuration lookup as a service calls it on the game's thread, against a
// std::unordered_map lookup of the same value, with 10, 1,000 and 100,000 keys in the stored
// parameter set, for a key that is there and for one that is nowhere (every spelling in every
// source). The mean is the benchmark's time; p50_ns and p99_ns time calls one by one.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "CallTimes.h"
#include "Goals.h"
#include "core/config/ZorvanBundle.h"
#include "core/config/ZorvanJsonConfig.h"
#include "core/container/Container.h"
#include "core/storage/ZorvanStorageData.h"
#include "platform/application/Application.h"
#include "platform/application/PropertyList.h"
#include "platform/application/ResourceBundle.h"
#include "platform/defaults/SqliteUserDefaults.h"
#include "platform/secure/FakeSecureStore.h"
#include "telemetry/firebase/ZorvanConfigFirebase.h"

namespace {

using namespace zorvan;

// Builds a set of exactly `keys` entries for any count from 1 up: the loop stops one short to
// leave room for ZorvanLevelCap, the key the benchmarks look up. With 10, that is ZorvanParameter0
// to ZorvanParameter8 plus the cap.
Value parameterSet(std::int64_t keys) {
  Value set = Value::object();
  for (std::int64_t i = 0; i + 1 < keys; ++i) set["ZorvanParameter" + std::to_string(i)] = i;
  set["ZorvanLevelCap"] = 60;
  return set;
}

// A configuration over real files in a temporary directory of its own, reached through the
// process-wide shared container. Two of these must not be alive at once, since each replaces the
// shared container and clears it when it goes.
struct Setup {
  std::string root;
  std::shared_ptr<platform::SqliteUserDefaults> defaults;
  std::shared_ptr<ZorvanJsonConfig> config;

  explicit Setup(std::int64_t keys) {
    // mkdtemp writes the chosen name over the X's, so it needs a mutable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvan-bench-XXXXXX").string();
    root = mkdtemp(pattern.data());
    Value info = {{"CFBundleIdentifier", "com.example.bench"}, {"ZorvanClientId", "bench"}};
    for (int i = 0; i < 20; ++i) info["Key" + std::to_string(i)] = "value";
    std::filesystem::create_directories(root + "/app");
    // The temporary stream is closed at the end of this statement, so the list is complete on disk
    // before the application is made from that directory.
    std::ofstream(root + "/app/Info.plist") << *platform::serializePropertyList(info, platform::PropertyListFormat::xml);
    auto application = std::make_shared<platform::Application>(root + "/app", root + "/data");
    defaults = platform::SqliteUserDefaults::open(application->dataDirectory() + "/UserDefaults.sqlite").defaults;
    defaults->set(ZorvanJsonConfig::kParameterSetKey, parameterSet(keys));

    auto container = std::make_shared<Container>();
    container->registerService<ZorvanConfigFirebaseProtocol>(
        [](Container&) { return std::make_shared<ZorvanConfigFirebase>(); });
    // The factory holds a bare `this`, so it must not run once this Setup is gone; the destructor
    // takes the container out of use first.
    container->registerService<ZorvanStorageDataProtocol>([this](Container&) {
      return std::make_shared<ZorvanStorageData>(defaults, std::make_shared<platform::FakeSecureStore>());
    });
    // The application is captured by value because the local pointer ends with the constructor.
    container->registerService<ZorvanBundleProtocol>(
        [application](Container&) { return std::make_shared<ZorvanBundle>(platform::resourceBundle(), application); });
    // The configuration is given no arguments, so its services are registered and shared before it
    // is made.
    Container::setShared(container);
    config = std::make_shared<ZorvanJsonConfig>();
  }
  // Users go before what they use: the configuration, then the container, then the database, whose
  // file is closed before the directory is deleted.
  ~Setup() {
    config.reset();
    Container::setShared(nullptr);
    defaults->close();
    std::filesystem::remove_all(root);
  }
};

void BM_UnorderedMapLookup(benchmark::State& state) {
  const Value set = parameterSet(state.range(0));
  std::unordered_map<std::string, Value> map;
  for (const auto& [key, value] : set.items()) map.emplace(key, value);
  const std::string key = state.range(1) ? "ZorvanLevelCap" : "ZorvanNotConfigured";
  timeEachCall(state, [&] {
    auto it = map.find(key);
    // A missing or non-numeric value gives 0, the same default the typed lookup passes to
    // getInteger.
    std::int64_t level = it != map.end() && it->second.is_number() ? it->second.get<std::int64_t>() : 0;
    benchmark::DoNotOptimize(level);
  });
  // A name such as "1000 present"; BM_TypedConfigLookup builds the same text to find these
  // figures, so the two must change together.
  const std::string name = std::to_string(state.range(0)) + (state.range(1) ? " present" : " missing");
  bench::keepBaseline("mean " + name, state.counters["mean_ns"]);
  bench::keepBaseline("p99 " + name, state.counters["p99_ns"]);
}

// getInteger as a service calls it; argument 1: the key is there (1) or nowhere (0).
void BM_TypedConfigLookup(benchmark::State& state) {
  // Built before the timed calls, so filling and opening the database is not in the figures.
  Setup setup(state.range(0));
  const std::string key = state.range(1) ? "ZorvanLevelCap" : "ZorvanNotConfigured";
  timeEachCall(state, [&] { benchmark::DoNotOptimize(setup.config->getInteger(key, 0)); });
  const std::string name = std::to_string(state.range(0)) + (state.range(1) ? " present" : " missing");
  const double mean = state.counters["mean_ns"], p99 = state.counters["p99_ns"];
  const double mapMean = bench::baselineOf("mean " + name), mapP99 = bench::baselineOf("p99 " + name);
  const double vsMap = bench::ratio(mean, mapMean);
  // Both limits must hold: a mean of 150 ns against the map's 40 ns is 3.75x and passes, yet a p99
  // of 1,200 ns still misses the goal.
  bench::goal(state,
              std::string("typed lookup, ") + std::to_string(state.range(0)) + " keys, key " +
                  (state.range(1) ? "present" : "missing"),
              {bench::figure(mean, "ns", "mean") + ", " + bench::figure(p99, "ns", "p99"),
               bench::figure(mapMean, "ns", "std::unordered_map: mean") + ", " + bench::figure(mapP99, "ns", "p99"),
               vsMap, "mean <= 5x the map; p99 <= 1 us", vsMap <= 5 && p99 <= 1000});
}

// Gives six runs, each size with the key present and then missing; the order in Args is what
// range(0) and range(1) read.
void keyCounts(benchmark::internal::Benchmark* b) {
  for (std::int64_t keys : {10, 1000, 100000}) {
    for (std::int64_t present : {1, 0}) b->Args({keys, present});
  }
  b->ArgNames({"keys", "present"});
}

// Registered first because benchmarks run in registration order and the typed lookup needs these
// baselines.
BENCHMARK(BM_UnorderedMapLookup)->Apply(keyCounts);
BENCHMARK(BM_TypedConfigLookup)->Apply(keyCounts);

}  // namespace

ZORVAN_BENCH_MAIN()
