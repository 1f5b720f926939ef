// A cold start as the game sees it: from the launch hook through initialize to
// zorvanOnInitializeResult, with the stores not yet open (a second launch: the data directory is
// there; a first launch: it is not), next to
// the same two requests (country, parameter set) sent one after the other with plain libcurl; and
// the resident memory a first start-up adds to the process. Besides the mean, each start-up and
// each pair of raw requests is timed on its own for the median (counter p50_ms), which a busy
// machine moves less.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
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

// Times one run of `work` into `times` (milliseconds).
template <class Work>
void timed(std::vector<double>& times, Work&& work) {
  const auto begin = std::chrono::steady_clock::now();
  work();
  times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
}

void reportMedian(benchmark::State& state, std::vector<double>& times) {
  if (times.empty()) return;
  std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
  state.counters["p50_ms"] = times[times.size() / 2];
}

double mean(const std::vector<double>& times) {
  double total = 0;
  for (double t : times) total += t;
  return times.empty() ? 0 : total / static_cast<double>(times.size());
}

bench::GameWorld& world() {
  static bench::GameWorld w;
  return w;
}

// A fresh facade over a fresh container, with the stores closed, as at a launch.
std::shared_ptr<bench::CountingGame> prepare(bool firstLaunch) {
  platform::setStandardUserDefaults(nullptr);
  platform::setStandardSecureStore(nullptr);
  if (firstLaunch) std::filesystem::remove_all(world().dataDirectory());
  platform::Application::setCurrent(std::make_shared<platform::Application>(world().appDirectory(), world().dataDirectory()));
  Container::setShared(std::make_shared<Container>());
  testing::installFreshFacade();
  return std::make_shared<bench::CountingGame>();
}

// The launch hook and initialize, as every game calls them, then the game's frames until the
// result arrives.
void startUp(const std::shared_ptr<bench::CountingGame>& game) {
  mark("startup-begin");
  ZorvanSDK::didFinishLaunchingWithOptions(*platform::Application::current(), std::nullopt);
  ZorvanSDK::initialize(game);
  platform::RunLoop::main().runUntil([&] { return game->initialized.load() > 0; }, std::chrono::seconds(30));
  mark("startup-end");
}

void finish() {
  ZorvanSDK::sceneDidEnterBackground();  // stops the online timer
  platform::RunLoop::main().runFor(std::chrono::milliseconds(50));  // the start-up's late answers
  testing::resetFacade();
  // The hook captured the standard streams into the game's log file; the report goes to the console.
  platform::StandardStreamCapture::stop();
  // The stores' writers are done with the folder before the next launch removes it.
  platform::flushStandardUserDefaults(std::chrono::seconds(10));
  platform::flushStandardSecureStore(std::chrono::seconds(10));
}

void BM_ResidentMemoryAfterStartUp(benchmark::State& state) {
  // First in the run, so that nothing of the library has been built yet.
  world();
  platform::RunLoop::main().attachCurrentThread();
  const long before = bench::residentKilobytes();
  for (auto _ : state) startUp(prepare(true));
  state.counters["added_kB"] = static_cast<double>(bench::residentKilobytes() - before);
  finish();
}
// Only the first start-up of the process shows what the library adds.
BENCHMARK(BM_ResidentMemoryAfterStartUp)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// The two requests of a start-up, one after the other, on one kept-alive handle.
void BM_RawCurlRequests(benchmark::State& state) {
  world();
  const std::string urls[] = {serviceAddresses().geoip, serviceAddresses().parameters + "api/get/bench_ios_params"};
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
  std::vector<double> times;
  for (auto _ : state) {
    timed(times, [&] {
      for (const auto& url : urls) {
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_perform(curl);
      }
    });
  }
  curl_easy_cleanup(curl);
  bench::keepBaseline("raw mean ms", mean(times));
  reportMedian(state, times);
}
BENCHMARK(BM_RawCurlRequests)->Unit(benchmark::kMillisecond);

// Argument 1: a first launch (no data directory); 0: a later launch.
void BM_InitializeToResult(benchmark::State& state) {
  world();
  platform::RunLoop::main().attachCurrentThread();
  std::vector<double> times;
  for (auto _ : state) {
    state.PauseTiming();
    auto game = prepare(state.range(0) == 1);
    state.ResumeTiming();
    timed(times, [&] { startUp(game); });
    state.PauseTiming();
    finish();
    state.ResumeTiming();
  }
  // Goal: no more than the two raw requests' time plus 5 ms (a difference, so the ratio is only shown).
  const double figure = mean(times), raw = bench::baselineOf("raw mean ms");
  bench::goal(state, std::string("initialize to its result, mean, ") + (state.range(0) == 1 ? "first" : "later") + " launch",
              {bench::figure(figure, "ms"), bench::figure(raw, "ms", "the two requests with plain libcurl"),
               bench::ratio(figure, raw), "<= raw + 5 ms", figure <= raw + 5});
  reportMedian(state, times);
}
BENCHMARK(BM_InitializeToResult)->ArgName("first_launch")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The game's start before initialize: its application made (the property list read) and the
// launch hook called, over a fresh container and facade with the stores closed. Argument as above.
void BM_LaunchHook(benchmark::State& state) {
  world();
  platform::RunLoop::main().attachCurrentThread();
  std::vector<double> times;
  for (auto _ : state) {
    state.PauseTiming();
    prepare(state.range(0) == 1);
    state.ResumeTiming();
    timed(times, [&] {
      mark("launch-begin");
      auto application = std::make_shared<platform::Application>(world().appDirectory(), world().dataDirectory());
      platform::Application::setCurrent(application);
      ZorvanSDK::didFinishLaunchingWithOptions(*application, std::nullopt);
      mark("launch-end");
    });
    state.PauseTiming();
    finish();
    state.ResumeTiming();
  }
  reportMedian(state, times);
}
BENCHMARK(BM_LaunchHook)->ArgName("first_launch")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zorvan::bench::logIntoFile("zorvan-bench-startup.log");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  zorvan::bench::printGoals();
  return 0;
}
