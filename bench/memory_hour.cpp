// Resident memory over one hour of play, simulated on the manual clock: 60 frames a second, each
// a turn of the main queue with one analytics event, against the emulator; the online timer fires
// every minute as it would. The process's resident size is read every simulated minute: it should
// level off once the bounded buffers are full. Goal: no growth beyond them, taken as the heap in
// use and the resident size at 60 minutes each within 1% of their figures at 10 minutes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include <zorvan/ZorvanSDK.h>

#include "GameWorld.h"
#include "Goals.h"
#include "core/container/Container.h"
#include "platform/application/Application.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "telemetry/analytics/ZorvanAnalytics.h"

namespace {

using namespace zorvan;

// A line of /proc/self/status in kB ("RssAnon", "RssFile"): anonymous memory apart from mapped files.
long statusKilobytes(const char* name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(name) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  }
  return 0;
}

void BM_OneHourOfOneEventPerFrame(benchmark::State& state) {
  bench::GameWorld world;
  auto clock = std::make_shared<platform::ManualClock>();
  platform::setClock(clock);
  auto& loop = platform::RunLoop::main();
  loop.attachCurrentThread();
  auto application = std::make_shared<platform::Application>(world.appDirectory(), world.dataDirectory());
  platform::Application::setCurrent(application);
  auto game = std::make_shared<bench::CountingGame>();
  ZorvanSDK::didFinishLaunchingWithOptions(*application, std::nullopt);
  ZorvanSDK::initialize(game);
  loop.runUntil([&] { return game->initialized.load() > 0; }, std::chrono::seconds(30));
  ZorvanSDK::sceneDidBecomeActive();
  auto analytics = Container::shared()->resolve<ZorvanAnalytics>();

  constexpr int kFramesPerMinute = 60 * 60;
  long afterFirstMinute = 0, afterTenMinutes = 0, peak = 0, delivered = 0, heapAfterTenMinutes = 0, anonAfterTenMinutes = 0;
  const long start = bench::residentKilobytes();
  std::chrono::steady_clock::duration drainTime{};
  for (auto _ : state) {
    for (int minute = 1; minute <= 60; ++minute) {
      for (int frame = 0; frame < kFramesPerMinute; ++frame) {
        analytics->trackEvent("bench_frame", Value{{"frame", frame}, {"minute", minute}});
        clock->advance(std::chrono::microseconds(16667));
        loop.runOnce();
      }
      // An hour passes here in seconds: the events' hand-off, which a real frame rate never
      // outruns, is let drain each minute (its real time is reported).
      const auto drainStart = std::chrono::steady_clock::now();
      if (!analytics->waitUntilIdle(std::chrono::seconds(600))) state.SkipWithError("the analytics queue never drained");
      drainTime += std::chrono::steady_clock::now() - drainStart;
      // The emulator shares the process: what it keeps of requests and events is no part of the
      // library's memory.
      delivered += static_cast<long>(world.emulator.monitoring().eventCount());
      world.emulator.clearRequests();
      world.emulator.monitoring().clear();
      world.emulator.firebaseAnalytics().clear();
      world.emulator.adjust().clear();
      world.emulator.tiktok().clear();
      world.emulator.sentry().clear();
      const long resident = bench::residentKilobytes();
      peak = std::max(peak, resident);
      if (minute == 1) afterFirstMinute = resident;
      if (minute == 10) {
        afterTenMinutes = resident;
        heapAfterTenMinutes = static_cast<long>(mallinfo2().uordblks / 1024);
        anonAfterTenMinutes = statusKilobytes("RssAnon");
      }
    }
  }
  const long end = bench::residentKilobytes();
  // Memory the allocator has handed out, apart from what it keeps for reuse.
  state.counters["heap_growth_10_to_60min_kB"] =
      static_cast<double>(static_cast<long>(mallinfo2().uordblks / 1024) - heapAfterTenMinutes);
  state.counters["anon_growth_10_to_60min_kB"] = static_cast<double>(statusKilobytes("RssAnon") - anonAfterTenMinutes);
  state.counters["rss_start_kB"] = static_cast<double>(start);
  state.counters["drain_s_per_min"] = std::chrono::duration<double>(drainTime).count() / 60;
  state.counters["events_delivered"] = static_cast<double>(delivered);
  state.counters["rss_1min_kB"] = static_cast<double>(afterFirstMinute);
  state.counters["rss_10min_kB"] = static_cast<double>(afterTenMinutes);
  state.counters["rss_60min_kB"] = static_cast<double>(end);
  state.counters["growth_10_to_60min_kB"] = static_cast<double>(end - afterTenMinutes);
  state.counters["peak_kB"] = static_cast<double>(peak);
  const double heapEnd = static_cast<double>(mallinfo2().uordblks / 1024);
  const double heapTen = static_cast<double>(heapAfterTenMinutes);
  bench::goal(state, "heap in use after 60 simulated minutes",
              {bench::figure(heapEnd, "kB"), bench::figure(heapTen, "kB", "after 10 minutes"),
               bench::ratio(heapEnd, heapTen), "within 1% of the figure at 10 minutes", heapEnd <= heapTen * 1.01});
  bench::goal("resident size after 60 simulated minutes",
              {bench::figure(static_cast<double>(end), "kB"),
               bench::figure(static_cast<double>(afterTenMinutes), "kB", "after 10 minutes"),
               bench::ratio(static_cast<double>(end), static_cast<double>(afterTenMinutes)),
               "within 1% of the figure at 10 minutes", static_cast<double>(end) <= static_cast<double>(afterTenMinutes) * 1.01});
  ZorvanSDK::sceneWillTerminate();
}
BENCHMARK(BM_OneHourOfOneEventPerFrame)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zorvan::bench::logIntoFile("zorvan-bench-memory.log");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  zorvan::bench::printGoals();
  return 0;
}
