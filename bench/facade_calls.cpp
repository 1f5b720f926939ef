// Each facade query and command as the game calls it from its frame loop, after a start-up
// against the emulator: the mean, and p50_ns/p99_ns of calls timed one by one, with a turn of
// the main queue every 64 calls (outside the timing), as a game's frame would run it. The
// baseline is a call of an empty function timed the same way in the same run: what the timing and
// the frames around the calls cost, with no work at all. Goal: p99 <= 20 us for every call.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>

#include <functional>
#include <string>
#include <vector>

#include <zorvan/ZorvanSDK.h>

#include "CallTimes.h"
#include "GameWorld.h"
#include "Goals.h"
#include "platform/application/Application.h"
#include "platform/runtime/RunLoop.h"

namespace {

using namespace zorvan;

void frame() { platform::RunLoop::main().runOnce(); }

struct Call {
  const char* name;
  std::function<void()> run;
  std::size_t samples = 20000;  // fewer for commands that send a request
};

std::vector<Call> facadeCalls() {
  return {
      {"isInitialized", [] { benchmark::DoNotOptimize(ZorvanSDK::isInitialized()); }},
      {"isLoggedIn", [] { benchmark::DoNotOptimize(ZorvanSDK::isLoggedIn()); }},
      {"getToken", [] { benchmark::DoNotOptimize(ZorvanSDK::getToken()); }},
      {"getAccountData", [] { benchmark::DoNotOptimize(ZorvanSDK::getAccountData()); }},
      {"ABTestGetString/present", [] { benchmark::DoNotOptimize(ZorvanSDK::ABTestGetString("ZorvanSkinName", "")); }},
      {"ABTestGetString/missing", [] { benchmark::DoNotOptimize(ZorvanSDK::ABTestGetString("BenchMissing", "")); }},
      {"ABTestGetInteger/missing", [] { benchmark::DoNotOptimize(ZorvanSDK::ABTestGetInteger("BenchLevelCap", 60)); }},
      {"ABTestGetNumber/missing", [] { benchmark::DoNotOptimize(ZorvanSDK::ABTestGetNumber("BenchRatio", 0.5)); }},
      {"ABTestGetBool/missing", [] { benchmark::DoNotOptimize(ZorvanSDK::ABTestGetBool("BenchSwitch", true)); }},
      {"supportedInterfaceOrientationsWithWindow",
       [] { benchmark::DoNotOptimize(ZorvanSDK::supportedInterfaceOrientationsWithWindow(nullptr)); }},
      {"getProduct", [] { benchmark::DoNotOptimize(ZorvanSDK::getProduct("bench.coins")); }},
      {"sceneDidBecomeActive", [] { ZorvanSDK::sceneDidBecomeActive(); }},
      {"sceneWillEnterForeground", [] { ZorvanSDK::sceneWillEnterForeground(); }},
      {"sceneDidEnterBackground+sceneDidBecomeActive",
       [] {
         ZorvanSDK::sceneDidEnterBackground();
         ZorvanSDK::sceneDidBecomeActive();
       }},
      {"getProducts (a request)", [] { ZorvanSDK::getProducts(Value::array({"bench.coins"})); }, 2000},
      {"restoreProducts", [] { ZorvanSDK::restoreProducts(); }, 2000},
  };
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::logIntoFile("zorvan-bench-facade.log");
  // The start-up captures standard output into the game's log file; the report goes to the real one.
  const int report = ::dup(STDOUT_FILENO);
  platform::RunLoop::main().attachCurrentThread();
  bench::GameWorld world;
  auto application = std::make_shared<platform::Application>(world.appDirectory(), world.dataDirectory());
  platform::Application::setCurrent(application);
  auto game = std::make_shared<bench::CountingGame>();
  ZorvanSDK::didFinishLaunchingWithOptions(*application, std::nullopt);
  ZorvanSDK::initialize(game);
  if (!platform::RunLoop::main().runUntil([&] { return game->initialized.load() > 0; }, std::chrono::seconds(30))) {
    std::fprintf(stdout, "the start-up did not finish\n");
    return 1;
  }
  platform::RunLoop::main().runFor(std::chrono::milliseconds(500));  // the start-up's other answers
  std::fflush(stdout);
  if (report >= 0) ::dup2(report, STDOUT_FILENO);

  benchmark::RegisterBenchmark("baseline: an empty call", [](benchmark::State& state) {
    std::function<void()> nothing = [] {};
    timeEachCall(state, nothing, frame);
    bench::keepBaseline("p99 ns", state.counters["p99_ns"]);
  })->Iterations(20000);
  for (const auto& call : facadeCalls()) {
    benchmark::RegisterBenchmark(call.name, [call](benchmark::State& state) {
      timeEachCall(state, call.run, frame, call.samples);
      bench::p99Goal(state, call.name, state.counters["p99_ns"], bench::baselineOf("p99 ns"), "an empty call", 20'000);
    })->Iterations(static_cast<benchmark::IterationCount>(call.samples));
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench::printGoals();
  ZorvanSDK::sceneWillTerminate();
  platform::RunLoop::main().runFor(std::chrono::milliseconds(200));
  return 0;
}
