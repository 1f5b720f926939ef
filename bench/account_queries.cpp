// What the game's frame loop pays for the three account queries, answered from memory: the
// signed-in check, the session token and the account record, through the facade as a game calls
// them. Each reports the median and the 99th percentile of single calls; the baseline is a plain
// map lookup of a copied record.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <zorvan/ZorvanSDK.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "core/container/Container.h"
#include "core/storage/ZorvanStorageDataProtocol.h"
#include "platform/application/Application.h"
#include "platform/application/PropertyList.h"

#include "Goals.h"

namespace {

using namespace zorvan;

struct SignedInGame {
  std::string root;

  SignedInGame() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvan-bench-XXXXXX").string();
    root = mkdtemp(pattern.data());
    std::filesystem::create_directories(root + "/app");
    const Value info = {{"CFBundleIdentifier", "com.example.bench"}, {"ZorvanClientId", "bench"}};
    std::ofstream(root + "/app/Info.plist") << *platform::serializePropertyList(info, platform::PropertyListFormat::xml);
    platform::Application::setCurrent(std::make_shared<platform::Application>(root + "/app", root + "/data"));
    ZorvanSDK::isLoggedIn();  // creates the shared facade and its services
    auto storage = Container::shared()->resolve<ZorvanStorageDataProtocol>();
    storage->saveTokenToDefaults(ZorvanToken("bench-session-token", 1'900'000'000, 3600));
    ZorvanAccountData account;
    account.setUserGameId(1001);
    account.setPortalId(501);
    account.setDisplayName("Player 1001");
    storage->saveAccountDataToDefaults(account);
  }
  ~SignedInGame() { std::filesystem::remove_all(root); }
};

SignedInGame& game() {
  static auto* g = new SignedInGame;
  return *g;
}

// Times single calls and reports their median and 99th percentile in microseconds.
template <class F>
void timeEach(benchmark::State& state, F&& call) {
  std::vector<double> samples;
  samples.reserve(1 << 16);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(call());
    const auto end = std::chrono::steady_clock::now();
    if (samples.size() < samples.capacity()) samples.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::sort(samples.begin(), samples.end());
  if (samples.empty()) return;
  state.counters["p50_us"] = samples[samples.size() / 2];
  state.counters["p99_us"] = samples[samples.size() * 99 / 100];
}

// Goal: p99 <= 20 us, against the baseline's p99 of this run.
void accountGoal(benchmark::State& state, const char* name) {
  bench::p99Goal(state, name, state.counters["p99_us"] * 1000, bench::baselineOf("p99 us") * 1000,
                 "a map lookup of a copied record", 20'000);
}

void BM_Baseline_MapLookupOfACopiedRecord(benchmark::State& state) {
  std::map<std::string, ZorvanAccountData> map;
  ZorvanAccountData account;
  account.setUserGameId(1001);
  account.setDisplayName("Player 1001");
  map.emplace("account", account);
  timeEach(state, [&] {
    auto it = map.find("account");
    return it == map.end() ? std::optional<ZorvanAccountData>() : std::optional(it->second);
  });
  bench::keepBaseline("p99 us", state.counters["p99_us"]);
}
BENCHMARK(BM_Baseline_MapLookupOfACopiedRecord);

void BM_IsLoggedIn(benchmark::State& state) {
  game();
  timeEach(state, [] { return ZorvanSDK::isLoggedIn(); });
  accountGoal(state, "isLoggedIn");
}
BENCHMARK(BM_IsLoggedIn);

void BM_GetToken(benchmark::State& state) {
  game();
  timeEach(state, [] { return ZorvanSDK::getToken(); });
  accountGoal(state, "getToken");
}
BENCHMARK(BM_GetToken);

void BM_GetAccountData(benchmark::State& state) {
  game();
  timeEach(state, [] { return ZorvanSDK::getAccountData(); });
  accountGoal(state, "getAccountData");
}
BENCHMARK(BM_GetAccountData);

}  // namespace

ZORVAN_BENCH_MAIN()
