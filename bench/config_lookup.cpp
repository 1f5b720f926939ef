// A typed configuration lookup against a plain map lookup of the same value.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>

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

// A parameter set and a property list of realistic size.
Value parameterSet() {
  Value set = Value::object();
  for (int i = 0; i < 40; ++i) set["ZorvanParameter" + std::to_string(i)] = i;
  set["ZorvanLevelCap"] = 60;
  return set;
}

struct Setup {
  std::string root;
  std::shared_ptr<ZorvanJsonConfig> config;

  Setup() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvan-bench-XXXXXX").string();
    root = mkdtemp(pattern.data());
    Value info = {{"CFBundleIdentifier", "com.example.bench"}, {"ZorvanClientId", "bench"}};
    for (int i = 0; i < 20; ++i) info["Key" + std::to_string(i)] = "value";
    std::filesystem::create_directories(root + "/app");
    std::ofstream(root + "/app/Info.plist") << *platform::serializePropertyList(info, platform::PropertyListFormat::xml);
    auto application = std::make_shared<platform::Application>(root + "/app", root + "/data");
    auto defaults = platform::SqliteUserDefaults::open(application->dataDirectory() + "/UserDefaults.sqlite").defaults;
    defaults->set(ZorvanJsonConfig::kParameterSetKey, parameterSet());

    auto container = std::make_shared<Container>();
    container->registerService<ZorvanConfigFirebaseProtocol>(
        [](Container&) { return std::make_shared<ZorvanConfigFirebase>(); });
    container->registerService<ZorvanStorageDataProtocol>([defaults](Container&) {
      return std::make_shared<ZorvanStorageData>(defaults, std::make_shared<platform::FakeSecureStore>());
    });
    container->registerService<ZorvanBundleProtocol>(
        [application](Container&) { return std::make_shared<ZorvanBundle>(platform::resourceBundle(), application); });
    Container::setShared(container);
    config = std::make_shared<ZorvanJsonConfig>();
  }
  ~Setup() {
    config.reset();
    Container::setShared(nullptr);
    std::filesystem::remove_all(root);
  }
};

void BM_PlainMapLookup(benchmark::State& state) {
  const Value set = parameterSet();
  std::map<std::string, Value> map;
  for (const auto& [key, value] : set.items()) map.emplace(key, value);
  for (auto _ : state) {
    auto it = map.find("ZorvanLevelCap");
    std::int64_t level = it != map.end() && it->second.is_number() ? it->second.get<std::int64_t>() : 0;
    benchmark::DoNotOptimize(level);
  }
}
BENCHMARK(BM_PlainMapLookup);

// The key is in the stored parameter set under its full name: one single-key lookup.
void BM_TypedConfigLookup(benchmark::State& state) {
  Setup setup;
  for (auto _ : state) benchmark::DoNotOptimize(setup.config->getInteger("ZorvanLevelCap", 0));
}
BENCHMARK(BM_TypedConfigLookup);

// A missing key: every spelling is tried in every source before the default.
void BM_TypedConfigLookupMissing(benchmark::State& state) {
  Setup setup;
  for (auto _ : state) benchmark::DoNotOptimize(setup.config->getInteger("ZorvanNotConfigured", 0));
}
BENCHMARK(BM_TypedConfigLookupMissing);

}  // namespace

BENCHMARK_MAIN();
