// The longest turn of the main queue while the library starts with a parameter set of 1,000 or
// 100,000 keys: the set fetched, checked, cleaned and stored, and the game told. The game's frame
// loop is played by turns of the main queue about a millisecond apart, each timed on its own; the
// figure is the longest turn over several launches, each over the data directory of the one
// before, so that each replaces a stored set of the same size. Each turn's CPU time (of the
// main thread) is taken with its wall time: on a busy machine a turn's wall time also holds the
// time the thread waited for a core, its CPU time only the work. The baseline is the longest
// turn of the same start-up with an empty set, in the same run, both ways.
// With ZORVAN_BENCH_MARKS set, each turn is a frame of a "params" section for caller_syscalls.py.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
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

// A turn's time (ms): on the wall clock, and on the CPU by the thread that ran it.
struct TurnTime {
  double wall = 0;
  double cpu = 0;
};

double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// One timed turn of the main queue, as a frame of the game's.
TurnTime turn() {
  mark("frame-begin");
  const auto begin = Clock::now();
  const double cpuBegin = threadCpuMs();
  platform::RunLoop::main().runOnce();
  const TurnTime took{std::chrono::duration<double, std::milli>(Clock::now() - begin).count(), threadCpuMs() - cpuBegin};
  mark("frame-end");
  return took;
}

// The longest turns of a launch: by wall time, and by CPU time (which need not be the same turn).
struct Longest {
  double wall = 0;
  double cpu = 0;
  void add(TurnTime t) {
    wall = std::max(wall, t.wall);
    cpu = std::max(cpu, t.cpu);
  }
};

// Longest turns of each key count's benchmark, by key count (0: the baseline).
std::map<std::int64_t, Longest>& longestTurns() {
  static std::map<std::int64_t, Longest> all;
  return all;
}

// A launch over the world's data directory: initialize, then turns until the game has its result
// and the set's last key reads back, then turns for the start-up's late answers. Answers the
// longest turns, or none when the set never arrived.
std::optional<Longest> launchAndTimeTurns(std::int64_t keys) {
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
  Longest longest;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  bool done = false;
  while (!(done = arrived()) && Clock::now() < deadline) {
    longest.add(turn());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (const auto tail = Clock::now() + std::chrono::milliseconds(200); Clock::now() < tail;) {
    longest.add(turn());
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
  if (!done) return std::nullopt;
  return longest;
}

void BM_LongestMainQueueTurn(benchmark::State& state) {
  const std::int64_t keys = state.range(0);
  world().emulator.parameters().setParameterSet("bench", parameterSet(keys));
  platform::RunLoop::main().attachCurrentThread();
  launchAndTimeTurns(keys);  // stores a set of this size for the timed launches to replace
  std::vector<double> longestWall;
  Longest worst;
  for (auto _ : state) {
    const auto longest = launchAndTimeTurns(keys);
    if (!longest) {
      state.SkipWithError("the parameter set never arrived");
      return;
    }
    longestWall.push_back(longest->wall);
    worst.wall = std::max(worst.wall, longest->wall);
    worst.cpu = std::max(worst.cpu, longest->cpu);
    state.SetIterationTime(longest->wall / 1000);
  }
  std::sort(longestWall.begin(), longestWall.end());
  state.counters["longest_turn_ms"] = worst.wall;
  state.counters["longest_turn_cpu_ms"] = worst.cpu;
  state.counters["p50_longest_turn_ms"] = longestWall[longestWall.size() / 2];
  longestTurns()[keys] = worst;
  if (keys == 0) return;
  const auto empty = longestTurns().find(0);
  const Longest baseline = empty != longestTurns().end() ? empty->second : Longest{-1, -1};
  const std::string set = ", parameter set of " + std::to_string(keys) + " keys";
  bench::goal(state, "longest main-queue turn, wall" + set,
              {bench::figure(worst.wall, "ms"), bench::figure(baseline.wall, "ms", "an empty set's"),
               bench::ratio(worst.wall, baseline.wall), "<= 1 ms", worst.wall <= kGoalMs});
  bench::goal("longest main-queue turn, CPU" + set,
              {bench::figure(worst.cpu, "ms"), bench::figure(baseline.cpu, "ms", "an empty set's"),
               bench::ratio(worst.cpu, baseline.cpu), "<= 1 ms", worst.cpu <= kGoalMs});
}
// The empty set first: it is the others' baseline.
BENCHMARK(BM_LongestMainQueueTurn)->ArgName("keys")->Arg(0)->Arg(1000)->Arg(100'000)->Iterations(5)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zorvan::bench::logIntoFile("zorvan-bench-parameter-set.log");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  zorvan::bench::printGoals();
  return 0;
}
