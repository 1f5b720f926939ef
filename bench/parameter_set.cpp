// The longest turn of the main queue while the library starts with a parameter set of 1,000 or
// 100,000 keys: the set fetched, checked, cleaned and stored, and the game told. The game's frame
// loop is played by turns of the main queue about a millisecond apart, each timed on its own; the
// figure is the longest turn over several launches, each over the data directory of the one
// before, so that each replaces a stored set of the same size. The baseline is the longest turn
// of the same start-up with an empty set, in the same run.
// With ZORVAN_BENCH_MARKS set, each turn is a frame of a "params" section for caller_syscalls.py.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <zorvan/ZorvanSDK.h>

#include "CallTimes.h"
#include "GameWorld.h"
#include "Goals.h"
#include "core/container/Container.h"
#include "platform/application/Application.h"
#include "platform/capture/StandardStreamCapture.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/runtime/RunLoop.h"
#include "platform/secure/SecureStore.h"
#include "sdk/facade/FacadeTesting.h"

namespace {

using namespace zorvan;
using Clock = std::chrono::steady_clock;

constexpr double kGoalMs = 1.0;

bench::GameWorld& world() {
  static bench::GameWorld w;
  return w;
}

std::string key(std::int64_t i) { return "ZorvanParameter" + std::to_string(i); }

Value parameterSet(std::int64_t keys) {
  Value set = Value::object();
  for (std::int64_t i = 0; i < keys; ++i) set[key(i)] = "value " + std::to_string(i);
  return set;
}

// Longest turn of each key count's benchmark, by key count (0: the baseline).
std::map<std::int64_t, double>& longestTurns() {
  static std::map<std::int64_t, double> all;
  return all;
}

// One timed turn of the main queue, as a frame of the game's.
double turn() {
  mark("frame-begin");
  const auto begin = Clock::now();
  platform::RunLoop::main().runOnce();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
  mark("frame-end");
  return ms;
}

// A launch over the world's data directory: initialize, then turns until the game has its result
// and the set's last key reads back, then turns for the start-up's late answers. Answers the
// longest turn (ms), or a negative value when the set never arrived.
double launchAndTimeTurns(std::int64_t keys) {
  platform::setStandardUserDefaults(nullptr);
  platform::setStandardSecureStore(nullptr);
  auto application = std::make_shared<platform::Application>(world().appDirectory(), world().dataDirectory());
  platform::Application::setCurrent(application);
  Container::setShared(std::make_shared<Container>());
  testing::installFreshFacade();
  auto game = std::make_shared<bench::CountingGame>();
  ZorvanSDK::didFinishLaunchingWithOptions(*application, std::nullopt);
  ZorvanSDK::initialize(game);

  mark("params-begin");
  const std::string lastKey = keys > 0 ? key(keys - 1) : std::string();
  const std::string lastValue = keys > 0 ? "value " + std::to_string(keys - 1) : std::string();
  auto arrived = [&] {
    return game->initialized.load() > 0 && (keys == 0 || ZorvanSDK::ABTestGetString(lastKey, "") == lastValue);
  };
  double longest = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  bool done = false;
  while (!(done = arrived()) && Clock::now() < deadline) {
    longest = std::max(longest, turn());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (const auto tail = Clock::now() + std::chrono::milliseconds(200); Clock::now() < tail;) {
    longest = std::max(longest, turn());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  mark("params-end");

  ZorvanSDK::sceneDidEnterBackground();
  platform::RunLoop::main().runFor(std::chrono::milliseconds(20));
  testing::resetFacade();
  platform::StandardStreamCapture::stop();
  // The set is on disk before the next launch reads it.
  platform::flushStandardUserDefaults(std::chrono::seconds(30));
  platform::flushStandardSecureStore(std::chrono::seconds(10));
  return done ? longest : -1;
}

void BM_LongestMainQueueTurn(benchmark::State& state) {
  const std::int64_t keys = state.range(0);
  world().emulator.parameters().setParameterSet("bench", parameterSet(keys));
  platform::RunLoop::main().attachCurrentThread();
  launchAndTimeTurns(keys);  // stores a set of this size for the timed launches to replace
  std::vector<double> longest;
  for (auto _ : state) {
    const double ms = launchAndTimeTurns(keys);
    if (ms < 0) {
      state.SkipWithError("the parameter set never arrived");
      return;
    }
    longest.push_back(ms);
    state.SetIterationTime(ms / 1000);
  }
  const double worst = *std::max_element(longest.begin(), longest.end());
  std::sort(longest.begin(), longest.end());
  state.counters["longest_turn_ms"] = worst;
  state.counters["p50_longest_turn_ms"] = longest[longest.size() / 2];
  longestTurns()[keys] = worst;
  if (keys == 0) return;
  const double baseline = longestTurns().count(0) ? longestTurns()[0] : 0;
  bench::goal(state, "longest main-queue turn, parameter set of " + std::to_string(keys) + " keys",
              {bench::figure(worst, "ms", "longest turn"), bench::figure(baseline, "ms", "an empty set's longest turn"),
               baseline > 0 ? worst / baseline : 0, "longest turn <= 1 ms", worst <= kGoalMs});
}
// The empty set first: it is the others' baseline.
BENCHMARK(BM_LongestMainQueueTurn)->ArgName("keys")->Arg(0)->Arg(1000)->Arg(100'000)->Iterations(5)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zorvan::bench::logIntoFile("zorvan-bench-parameter-set.log");
  benchmark::RunSpecifiedBenchmarks();
  zorvan::bench::printGoals();
  benchmark::Shutdown();
  return 0;
}
