// The analytics fan-out with its events waiting offline (a fresh installation: the licence is not
// accepted yet, so every event goes to the persisted buffer): what one event costs the fan-out, and
// the resident memory after 100,000 paced events. The baseline, in the same run, takes the same
// events through a hand-off of the same kind whose consumer only merges each one into a copy of
// the base properties and keeps the latest of each name in memory: what any offline fan-out has to
// do, less keeping it across launches.
//
// Per event: bursts of 2,000 events (below the hand-off's cap), timed from the first call until
// the fan-out has handed the last one on; wall time per event, and the CPU time per event of the
// fan-out's thread and of the user-defaults writer (from /proc/self/task/<tid>/schedstat).
// Memory: 100,000 events in rounds of 64 (a frame's worth; the fan-out catches up after each), the
// resident size before and after, the user defaults flushed to disk at the end.
// Goals, each printed against the baseline of the run: at most 20 us per event, and a resident
// size within 5 MB of the one before.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <zorvan/ZorvanSDK.h>

#include "GameWorld.h"
#include "Goals.h"
#include "core/container/Container.h"
#include "core/handoff/HandOffQueue.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "telemetry/analytics/PropertyListValues.h"
#include "telemetry/analytics/ZorvanAnalytics.h"

namespace {

using namespace zorvan;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBurst = 2'000;
// The goals: the fan-out's cost per offline event, and the growth of the resident size.
constexpr double kGoalMicrosPerEvent = 20;
constexpr long kGoalGrowthKilobytes = 5 * 1024;
constexpr std::size_t kPacedEvents = 100'000;
constexpr std::size_t kRound = 64;
constexpr int kNames = 20;

std::string eventName(std::size_t i) { return "bench_offline_" + std::to_string(i % kNames); }
// The values a game sends with a typical event; each event changes its name's entry.
Value eventValues(std::size_t i) {
  return Value{{"level", i}, {"world", "forest"}, {"score", 4200 + i}, {"seconds", 95.5}};
}

// Nanoseconds on the CPU of the process's threads of that name so far.
std::uint64_t threadCpuNanoseconds(const std::string& name) {
  std::uint64_t total = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    if (comm != name) continue;
    std::uint64_t onCpu = 0;
    std::ifstream(task.path() / "schedstat") >> onCpu;
    total += onCpu;
  }
  return total;
}

// The library, launched as a game is on its first start: the licence not accepted.
struct World {
  bench::GameWorld game;
  std::shared_ptr<ZorvanAnalytics> analytics;

  World() {
    platform::setLogSink(std::make_shared<bench::SilentSink>());
    platform::RunLoop::main().attachCurrentThread();
    // The benchmark's own output stays on its standard output: no log capture.
    const Value info{{"CFBundleIdentifier", "com.example.bench"}, {"ZorvanClientId", "bench-client"},
                     {"ZorvanAppConfig", "bench"}, {"ZorvanLogCollectorEnabled", false}};
    std::ofstream(game.root / "app" / "Info.plist") << *platform::serializePropertyList(info, platform::PropertyListFormat::xml);
    bench::launchGame(game.appDirectory(), game.dataDirectory());
    analytics = Container::shared()->resolve<ZorvanAnalytics>();
  }
  ~World() {
    settle();
    analytics.reset();
    bench::endGame(game.emulator, game.root);
  }
  void settle() {
    analytics->waitUntilIdle(std::chrono::seconds(60));
    platform::RunLoop::main().runOnce();
  }
};

World& world() {
  static World w;
  return w;
}

// The baseline fan-out: the same hand-off, a consumer that keeps the latest merged event per name.
struct Baseline {
  struct Job {
    std::string name;
    std::shared_ptr<const Value> base;
    std::optional<Value> values;
    double trackedAt = 0;
  };
  std::shared_ptr<const Value> base = std::make_shared<const Value>(
      Value{{"sdk_version", "1.54.5"}, {"appsflyer_id", ""}, {"bundle_id", "com.example.bench"},
            {"idfv", "6F9619FF-8B86-4011-B42D-00C04FC964FF"}});
  std::map<std::string, std::pair<Value, double>> latest;  // the consumer's own
  HandOffQueue<Job> handOff{"zorvan.baseline", {ZorvanAnalytics::kMaxQueuedEvents, std::chrono::milliseconds(5),
                                                std::chrono::milliseconds(500)}};

  Baseline() {
    handOff.start([this](std::vector<Job>& jobs, std::uint64_t) {
      for (const auto& job : jobs) {
        Value properties = *job.base;
        if (job.values) mergeKeepingExisting(properties, *job.values);
        latest[job.name] = {std::move(properties), job.trackedAt};
      }
    });
  }
  void track(const std::string& name, const Value& values) {
    handOff.push(Job{name, base, values, platform::clock()->secondsSince1970()});
  }
  void settle() { handOff.waitUntilIdle(std::chrono::seconds(60)); }
};

Baseline& baseline() {
  static Baseline b;
  return b;
}

// The baseline's figures of this run, for the library's ratios (none when it did not run).
struct BaselineFigures {
  double wallMicrosPerEvent = 0;
  double cpuMicrosPerEvent = 0;
  long growthKilobytes = -1;
};
BaselineFigures& measured() {
  static BaselineFigures figures;
  return figures;
}

template <class Track, class Settle>
void perEvent(benchmark::State& state, Track&& track, Settle&& settle, const char* fanOutThread, bool library) {
  std::vector<double> wall;
  std::uint64_t fanOutCpu = 0, writerCpu = 0;
  std::size_t events = 0, next = 0;
  for (auto _ : state) {
    settle();
    const std::uint64_t fanOut0 = threadCpuNanoseconds(fanOutThread);
    const std::uint64_t writer0 = library ? threadCpuNanoseconds("zorvan.defaults") : 0;
    const auto start = Clock::now();
    for (std::size_t i = 0; i < kBurst; ++i, ++next) track(eventName(next), eventValues(next));
    settle();
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    if (library) platform::standardUserDefaults()->synchronize();  // the writer's part of this burst
    fanOutCpu += threadCpuNanoseconds(fanOutThread) - fanOut0;
    if (library) writerCpu += threadCpuNanoseconds("zorvan.defaults") - writer0;
    wall.push_back(took / kBurst);
    events += kBurst;
    state.SetIterationTime(took);
  }
  std::sort(wall.begin(), wall.end());
  const double wallMicros = wall[wall.size() / 2] * 1e6;
  const double cpuMicros = static_cast<double>(fanOutCpu) / 1e3 / static_cast<double>(events);
  state.counters["wall_us_per_event_p50"] = wallMicros;
  state.counters["fanout_cpu_us_per_event"] = cpuMicros;
  if (!library) {
    measured().wallMicrosPerEvent = wallMicros;
    measured().cpuMicrosPerEvent = cpuMicros;
    return;
  }
  state.counters["writer_cpu_us_per_event"] = static_cast<double>(writerCpu) / 1e3 / static_cast<double>(events);
  if (measured().wallMicrosPerEvent > 0) state.counters["cpu_x_baseline"] = cpuMicros / measured().cpuMicrosPerEvent;
  bench::goal(state, "per offline event",
              {bench::figure(wallMicros, "us", "wall p50") + ", " + bench::figure(cpuMicros, "us", "fan-out CPU"),
               bench::figure(measured().wallMicrosPerEvent, "us", "the in-memory fan-out: wall p50") + ", " +
                   bench::figure(measured().cpuMicrosPerEvent, "us", "CPU"),
               bench::ratio(wallMicros, measured().wallMicrosPerEvent), "wall p50 <= 20 us per event",
               wallMicros <= kGoalMicrosPerEvent});
}

void BM_BaselineOfflineFanOutPerEvent(benchmark::State& state) {
  auto& b = baseline();
  perEvent(
      state, [&](const std::string& name, const Value& values) { b.track(name, values); }, [&] { b.settle(); },
      "zorvan.baseline", false);
}
BENCHMARK(BM_BaselineOfflineFanOutPerEvent)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OfflineFanOutPerEvent(benchmark::State& state) {
  auto& w = world();
  if (w.analytics->eulaAccepted()) {
    state.SkipWithError("the licence is accepted: events would not wait in the buffer");
    return;
  }
  perEvent(
      state, [](const std::string& name, const Value& values) { ZorvanSDK::analyticsTrackWithEvent(name, values); },
      [&] { w.settle(); }, "zorvan.analytic", true);  // the thread's name, as the system keeps it (15 characters)
}
BENCHMARK(BM_OfflineFanOutPerEvent)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

template <class Track, class Settle>
void pacedMemory(benchmark::State& state, Track&& track, Settle&& settle, bool library) {
  for (auto _ : state) {
    settle();
    if (library) platform::flushStandardUserDefaults(std::chrono::seconds(60));
    const long before = bench::residentKilobytes();
    const long heapBefore = static_cast<long>(mallinfo2().uordblks / 1024);
    for (std::size_t i = 0; i < kPacedEvents; ++i) {
      track(eventName(i), eventValues(i));
      if ((i + 1) % kRound == 0) settle();
    }
    settle();
    if (library) platform::flushStandardUserDefaults(std::chrono::seconds(60));
    const long after = bench::residentKilobytes();
    state.counters["rss_before_kB"] = static_cast<double>(before);
    state.counters["rss_after_kB"] = static_cast<double>(after);
    state.counters["rss_growth_kB"] = static_cast<double>(after - before);
    state.counters["heap_growth_kB"] = static_cast<double>(static_cast<long>(mallinfo2().uordblks / 1024) - heapBefore);
    if (!library) {
      measured().growthKilobytes = after - before;
    } else {
      const double baseline = static_cast<double>(measured().growthKilobytes);
      // A growth, not a size: the ratio is of the two growths (none when the baseline's is nil).
      bench::goal(state, "resident growth after 100,000 paced offline events",
                  {bench::figure(static_cast<double>(after - before), "kB", "+"),
                   bench::figure(baseline, "kB", "the in-memory fan-out: +"),
                   bench::ratio(static_cast<double>(after - before), baseline), "within 5 MB",
                   after - before <= kGoalGrowthKilobytes});
    }
  }
}

void BM_BaselinePacedOfflineMemory(benchmark::State& state) {
  auto& b = baseline();
  pacedMemory(
      state, [&](const std::string& name, const Value& values) { b.track(name, values); }, [&] { b.settle(); }, false);
}
BENCHMARK(BM_BaselinePacedOfflineMemory)->Iterations(1)->Unit(benchmark::kSecond);

void BM_PacedOfflineMemory(benchmark::State& state) {
  auto& w = world();
  pacedMemory(
      state, [](const std::string& name, const Value& values) { ZorvanSDK::analyticsTrackWithEvent(name, values); },
      [&] { w.settle(); }, true);
}
BENCHMARK(BM_PacedOfflineMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

ZORVAN_BENCH_MAIN()
