// Resident memory over one hour of play, simulated on the manual clock: 60 frames a second, each
// a turn of the main queue with one analytics event, against the emulator; the online timer fires
// every minute as it would. The process's resident size is read every simulated minute: it should
// level off once the bounded buffers are full.
#include <benchmark/benchmark.h>

#include <memory>

#include <zorvan/ZorvanSDK.h>

#include "GameWorld.h"
#include "core/container/Container.h"
#include "platform/application/Application.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "telemetry/analytics/ZorvanAnalytics.h"

namespace {

using namespace zorvan;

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
  long afterFirstMinute = 0, afterTenMinutes = 0, peak = 0;
  for (auto _ : state) {
    for (int minute = 1; minute <= 60; ++minute) {
      for (int frame = 0; frame < kFramesPerMinute; ++frame) {
        analytics->trackEvent("bench_frame", Value{{"frame", frame}, {"minute", minute}});
        clock->advance(std::chrono::microseconds(16667));
        loop.runOnce();
      }
      // The emulator's record of requests is no part of the library's memory.
      world.emulator.clearRequests();
      const long resident = bench::residentKilobytes();
      peak = std::max(peak, resident);
      if (minute == 1) afterFirstMinute = resident;
      if (minute == 10) afterTenMinutes = resident;
    }
  }
  const long end = bench::residentKilobytes();
  state.counters["rss_1min_kB"] = static_cast<double>(afterFirstMinute);
  state.counters["rss_10min_kB"] = static_cast<double>(afterTenMinutes);
  state.counters["rss_60min_kB"] = static_cast<double>(end);
  state.counters["growth_10_to_60min_kB"] = static_cast<double>(end - afterTenMinutes);
  state.counters["peak_kB"] = static_cast<double>(peak);
  ZorvanSDK::sceneWillTerminate();
}
BENCHMARK(BM_OneHourOfOneEventPerFrame)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zorvan::bench::logIntoFile("zorvan-bench-memory.log");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
