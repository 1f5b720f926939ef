// analyticsTrackWithEvent as the game's thread sees it, with every sink on (Firebase Analytics,
// Adjust, TikTok and the monitoring service, all on the emulator): each call timed on its own (p50,
// p99 in ns) and the rate of calls accepted; the baseline copies the same values into a locked queue;
// then the first call after a quiet spell, with the fan-out's thread still looking for events or
// asleep. Then the rate at which events reach the emulator's monitoring service through the library,
// against the same bodies posted one after another with raw libcurl on one kept-alive handle.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <zorvan/ZorvanDelegate.h>
#include <zorvan/ZorvanSDK.h>
#include <zorvan/ZorvanVersion.h>

#include "core/container/Container.h"
#include "core/settings/ServiceAddresses.h"
#include "emulator/Emulator.h"
#include "platform/application/PropertyList.h"
#include "platform/runtime/RunLoop.h"
#include "telemetry/analytics/ZorvanAnalytics.h"

#include "CallTimes.h"
#include "Goals.h"
#include "GameWorld.h"

namespace {

using namespace zorvan;
using Clock = std::chrono::steady_clock;

// The values a game sends with a typical event.
const Value& eventValues() {
  static const Value values{{"level", 12}, {"world", "forest"}, {"score", 4200}, {"seconds", 95.5}};
  return values;
}

// The emulator, a game with every analytics sink configured, launched, initialised, licence accepted.
struct World {
  emulator::Emulator emulator;
  std::filesystem::path root;
  std::shared_ptr<bench::CountingGame> game = std::make_shared<bench::CountingGame>();
  std::shared_ptr<ZorvanAnalytics> analytics;

  World() {
    platform::setLogSink(std::make_shared<bench::SilentSink>());
    platform::RunLoop::main().attachCurrentThread();
    emulator.start();
    emulator.parameters().setParameterSet("bench", Value::object());
    setServiceAddresses(ServiceAddresses::fromJson(emulator.settingsJson()));
    root = std::filesystem::temp_directory_path() / ("zorvan-bench-analytics-" + std::to_string(::getpid()));
    const auto app = root / "app";
    std::filesystem::create_directories(app);
    std::ofstream(app / "GoogleService-Info.plist")
        << *platform::serializePropertyList(emulator.firebaseProject().googleServiceInfo(), platform::PropertyListFormat::xml);
    Value info{{"CFBundleIdentifier", "com.example.bench"},
               {"ZorvanClientId", "bench-client"},
               {"ZorvanAppConfig", "bench"},
               {"ZorvanLogCollectorEnabled", false},
               {"ZorvanFirebaseApiSecret", emulator::FirebaseAnalyticsService::kApiSecret},
               {"ZorvanAdjustTrackEnabled", true},
               {"ZorvanAdjustAppToken", emulator::AdjustService::kAppToken},
               {"ZorvanAdjustEventMap", Value{{"level-up", "lvl001"}}.dump()},
               {"TiktokAppSecret", emulator::TiktokService::kAccessToken},
               {"TiktokID", emulator::TiktokService::kTiktokAppId},
               {"TiktokAppID", emulator::TiktokService::kAppId},
               {"ZorvanTiktokEnabled", true}};
    std::ofstream(app / "Info.plist") << *platform::serializePropertyList(info, platform::PropertyListFormat::xml);
    bench::launchGame(app.string(), (root / "data").string());
    ZorvanSDK::initialize(game);
    platform::RunLoop::main().runUntil([&] { return game->initialized.load() > 0; }, std::chrono::seconds(20));
    analytics = Container::shared()->resolve<ZorvanAnalytics>();
    analytics->setEulaAccepted(true);  // as the licence screen does
    settle();
  }
  ~World() {
    settle();
    analytics.reset();
    ZorvanSDK::sceneDidEnterBackground();
    bench::endGame(emulator, root);
  }
  // Until the fan-out has handed every event on; then a turn of the main queue takes the answers
  // that came meanwhile, as the game's next frame would.
  void settle() {
    analytics->waitUntilIdle(std::chrono::seconds(60));
    platform::RunLoop::main().runOnce();
  }
  std::size_t monitored() { return emulator.monitoring().eventCount(); }
  // Until the monitoring service has heard nothing new for half a second: no earlier event is
  // still on its way to be counted with the next measurement.
  void quiesce() {
    settle();
    std::size_t seen = monitored();
    auto since = Clock::now();
    platform::RunLoop::main().runUntil(
        [&] {
          if (monitored() != seen) {
            seen = monitored();
            since = Clock::now();
          }
          return Clock::now() - since > std::chrono::milliseconds(500);
        },
        std::chrono::seconds(120));
  }
};

World& world() {
  static World w;
  return w;
}

// The least a queued event can cost: its values copied into a queue behind a lock.
void BM_QueueCopyBaseline(benchmark::State& state) {
  std::mutex mutex;
  std::deque<std::pair<std::string, Value>> queue;
  timeEachCall(
      state,
      [&] {
        std::lock_guard lock(mutex);
        queue.emplace_back("bench_tap", eventValues());
      },
      [&] { queue.clear(); }, 5'000);
  state.SetItemsProcessed(state.iterations());
  bench::keepBaseline("p99 ns", state.counters["p99_ns"]);
  bench::keepBaseline("mean ns", state.counters["mean_ns"]);
}
BENCHMARK(BM_QueueCopyBaseline)->Iterations(4'000);

void BM_AnalyticsTrackWithEvent(benchmark::State& state) {
  auto& w = world();
  // The frame lets the fan-out and its sinks catch up, so that no backlog is measured.
  timeEachCall(
      state, [] { ZorvanSDK::analyticsTrackWithEvent("bench_tap", eventValues()); }, [&] { w.settle(); }, 5'000);
  state.SetItemsProcessed(state.iterations());
  bench::p99Goal(state, "analyticsTrackWithEvent", state.counters["p99_ns"], bench::baselineOf("p99 ns"),
                 "a copy of the values into a locked queue", 20'000);
  // Calls accepted per second, from the mean of the calls (the frames, which let the fan-out
  // catch up, left out).
  const double perSecond = 1e9 / state.counters["mean_ns"];
  const double baselinePerSecond = 1e9 / bench::baselineOf("mean ns");
  bench::goal("analyticsTrackWithEvent, calls accepted per second",
              {bench::figure(perSecond, "/s"), bench::figure(baselinePerSecond, "/s", "the locked queue copy"),
               bench::ratio(perSecond, baselinePerSecond), ">= 10,000/s", perSecond >= 10'000});
}
BENCHMARK(BM_AnalyticsTrackWithEvent)->Iterations(4'000);

// The first event after a quiet spell of 300 ms (the fan-out's thread still looks for events) or
// 700 ms (it has slept since 500 ms after its last event, and the call wakes it). Either way the
// caller's own caches have gone cold meanwhile; the difference between the two is the wake. Few
// calls: the median and the largest.
void BM_AnalyticsTrackAfterQuiet(benchmark::State& state) {
  auto& w = world();
  std::vector<double> times;
  for (auto _ : state) {
    state.PauseTiming();
    w.settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
    state.ResumeTiming();
    const auto t0 = Clock::now();
    ZorvanSDK::analyticsTrackWithEvent("bench_quiet", eventValues());
    times.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
  }
  std::sort(times.begin(), times.end());
  state.counters["p50_ns"] = times[times.size() / 2];
  state.counters["max_ns"] = times.back();
}
BENCHMARK(BM_AnalyticsTrackAfterQuiet)->Arg(300)->Arg(700)->Iterations(25);

constexpr std::size_t kDelivered = 500;

// Events tracked back to back until the monitoring service has them all, timed from the first call.
void BM_DeliveredThroughLibrary(benchmark::State& state) {
  auto& w = world();
  double seconds = 0;
  for (auto _ : state) {
    w.quiesce();
    const std::size_t target = w.monitored() + kDelivered;
    const auto start = Clock::now();
    for (std::size_t i = 0; i < kDelivered; ++i) ZorvanSDK::analyticsTrackWithEvent("bench_delivered", eventValues());
    const bool arrived = platform::RunLoop::main().runUntil([&] { return w.monitored() >= target; }, std::chrono::seconds(120));
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(took);
    seconds += took;
    if (!arrived) state.SkipWithError("not every event arrived");
  }
  if (seconds > 0) state.counters["events_per_s"] = static_cast<double>(kDelivered * state.iterations()) / seconds;
}
BENCHMARK(BM_DeliveredThroughLibrary)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// The bodies the library sent, posted again with the library's headers, one after another.
void BM_DeliveredByRawCurl(benchmark::State& state) {
  auto& w = world();
  w.quiesce();
  std::vector<std::string> bodies;
  for (const auto& event : w.emulator.monitoring().events()) {
    if (event.value("event_type", "") == "bench_delivered") bodies.push_back(event.dump());
    if (bodies.size() == kDelivered) break;
  }
  if (bodies.size() < kDelivered) {
    state.SkipWithError("run the library's delivery first");
    return;
  }
  const std::string url = serviceAddresses().monitoring + "events";
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, (std::string("SDK-Version: ") + kZorvanSdkVersion).c_str());
  headers = curl_slist_append(headers, "Content-Type: application/json");
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
  double seconds = 0;
  for (auto _ : state) {
    const std::size_t target = w.monitored() + kDelivered;
    const auto start = Clock::now();
    bool ok = true;
    for (const auto& body : bodies) {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
      long status = 0;
      ok = curl_easy_perform(easy) == CURLE_OK && curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
           status == 200 && ok;
    }
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(took);
    seconds += took;
    if (!ok || w.monitored() < target) state.SkipWithError("a raw post failed");
  }
  curl_easy_cleanup(easy);
  curl_slist_free_all(headers);
  if (seconds > 0) state.counters["events_per_s"] = static_cast<double>(kDelivered * state.iterations()) / seconds;
}
BENCHMARK(BM_DeliveredByRawCurl)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

ZORVAN_BENCH_MAIN()
