// A launch over report folders crowded by a device that kept everything: N kept crash reports
// ("*.error") or N Sentry envelopes (N = 500, 100,000), every one whole. Timed: from the launch's
// pass over the folder (CrashReportUploader::launch, SentryClient::start) to the first report handed
// to the HTTP client, which answers at once; the folder is then trimmed to its bound off the clock.
// Same-run baseline: one plain listing of the same folder (readdir and lstat of every entry), the
// least a launch that picks the newest reports must do. Goal: the first report within 5 s, and
// within 20 times the listing, however many files there are.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Goals.h"
#include "platform/crash/CrashReportUploader.h"
#include "platform/http/HttpClient.h"
#include "platform/log/LogSink.h"
#include "platform/sentry/SentryClient.h"
#include "platform/sentry/SentryEnvelope.h"

namespace {

using namespace zorvan;
using Clock = std::chrono::steady_clock;

constexpr double kGoalSeconds = 5;
// Both limits must hold. The ratio is the tighter one while a listing takes under 250 ms (20 x
// 0.25 s = 5 s): a 10 ms listing allows a first send of 200 ms. Above that the 5 s limit decides.
constexpr double kGoalRatio = 20;

// Notes when the first request came, and answers every request at once as accepted.
class FirstSendClient final : public platform::HttpClient {
 public:
  // Runs the completion on the calling thread before returning, so the caller gets the request's
  // id only after its answer.
  RequestId send(platform::HttpRequest, Completion completion) override {
    {
      // The lock covers only the time stamp. A completion that sends the next request re-enters
      // this method, and would deadlock on the non-recursive mutex if it were still held.
      std::lock_guard lock(mutex_);
      if (!first_) first_ = Clock::now();
    }
    platform::HttpResponse response;
    response.status = 200;
    completion(std::move(response));
    // Atomic because it is counted outside the lock; ids start at 1.
    return ++next_;
  }
  // Nothing is ever pending here: a request is answered by the time its id is known.
  void cancel(RequestId) override {}
  void shutdown() override {}

  // Has to come before each launch: a time left from the run before would lie ahead of the new
  // start and give a negative duration.
  void reset() {
    std::lock_guard lock(mutex_);
    first_.reset();
  }
  std::optional<Clock::time_point> first() const {
    std::lock_guard lock(mutex_);
    return first_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<Clock::time_point> first_;
  std::atomic<RequestId> next_{0};
};

// Drops every line, so that writing logs adds nothing to the timed launch.
class SilentSink final : public platform::LogSink {
 public:
  void write(platform::LogLevel, std::string_view) override {}
};

// One instance for the process: main installs it as the HTTP client and the benchmarks read the
// first send from it.
std::shared_ptr<FirstSendClient>& client() {
  static auto c = std::make_shared<FirstSendClient>();
  return c;
}

// <temp>/zorvan-bench-report-folders/<data>/<folder>, emptied.
std::string freshFolder(const std::string& folder) {
  const auto root = std::filesystem::temp_directory_path() / "zorvan-bench-report-folders";
  // Removes the whole root, so files of an earlier run or of the other benchmark never add to the
  // count.
  std::filesystem::remove_all(root);
  const auto path = root / "data" / folder;
  std::filesystem::create_directories(path);
  return path.string();
}

void fill(const std::string& directory, std::int64_t count, const std::string& suffix, const std::string& content) {
  char name[64];
  for (std::int64_t i = 0; i < count; ++i) {
    // Zero-padded to 20 digits, so names sort as their numbers do: 42 gives
    // "/00000000000000000042.error". The slash is part of the name, so the directory comes without
    // one at its end.
    std::snprintf(name, sizeof name, "/%020lld%s", static_cast<long long>(i), suffix.c_str());
    // The temporary stream closes at the end of the statement, so only one file is open at a time.
    std::ofstream(directory + name, std::ios::binary) << content;
  }
}

// The baseline: one listing of the folder, each entry looked at.
double listingSeconds(const std::string& directory) {
  const auto begin = Clock::now();
  std::size_t seen = 0;
  if (DIR* dir = ::opendir(directory.c_str())) {
    // Also yields "." and "..", so 500 files cost 502 lstat calls.
    while (const dirent* entry = ::readdir(dir)) {
      struct stat info {};
      if (::lstat((directory + "/" + entry->d_name).c_str(), &info) == 0) ++seen;
    }
    ::closedir(dir);
  }
  // Keeps the compiler from dropping the count as unused.
  benchmark::DoNotOptimize(seen);
  return std::chrono::duration<double>(Clock::now() - begin).count();
}

void record(benchmark::State& state, const std::string& name, double seconds, double baseline) {
  state.counters["first_send_ms"] = seconds * 1000;
  state.counters["listing_ms"] = baseline * 1000;
  const double r = bench::ratio(seconds, baseline);
  // A send that never came is -1 s, which would pass the 5 s limit, hence the test for >= 0.
  bench::goal(state, name,
              {bench::figure(seconds * 1000, "ms", "first send"), bench::figure(baseline * 1000, "ms", "one listing"), r,
               "first send <= 5 s and <= 20x the listing", seconds >= 0 && seconds <= kGoalSeconds && r <= kGoalRatio});
}

// Answers the seconds from begin to the first send, or -1 if none came within an hour. The 200
// microsecond polling does not blur the figure, as the client stamps the time itself.
double waitForFirstSend(Clock::time_point begin) {
  const auto end = begin + std::chrono::minutes(60);
  while (!client()->first() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::microseconds(200));
  const auto first = client()->first();
  return first ? std::chrono::duration<double>(*first - begin).count() : -1;
}

void BM_CrashReportsFirstSend(benchmark::State& state) {
  const std::int64_t count = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    const std::string directory = freshFolder("crash_reports");
    fill(directory, count, ".error", R"({"kind":"error","error":{"domain":"bench","code":1,"description":"kept"}})");
    // Listed before the launch, while all the files are still there to be counted.
    const double baseline = listingSeconds(directory);
    client()->reset();
    auto uploader = std::make_shared<platform::CrashReportUploader>(directory, "http://127.0.0.1:9/api/reports");
    state.ResumeTiming();
    const auto begin = Clock::now();
    uploader->launch(nullptr);
    const double seconds = waitForFirstSend(begin);
    // Under UseManualTime this is the reported time; a missing send (-1) is entered as 0.
    state.SetIterationTime(std::max(seconds, 0.0));
    state.PauseTiming();
    // Lets the uploader finish before the next run deletes the folder and resets the client; a
    // late send would pass for that run's first.
    uploader->waitIdle(std::chrono::minutes(60));
    if (seconds < 0) state.SkipWithError("no report was sent");
    record(state, "crash reports, " + std::to_string(count) + " files", seconds, baseline);
    state.ResumeTiming();
  }
}
// A fixed single iteration, so the library does not refill the folder again and again to reach its
// minimum time.
BENCHMARK(BM_CrashReportsFirstSend)->ArgName("files")->Arg(500)->Arg(100'000)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_SentryOutboxFirstSend(benchmark::State& state) {
  const std::int64_t count = state.range(0);
  Value event{{"event_id", platform::newSentryEventId()}, {"timestamp", 1.0}, {"platform", "native"},
              {"logentry", {{"formatted", "kept"}}}};
  // Built once, outside the loop: every file holds the same envelope.
  const std::string envelope = platform::sentryEventEnvelope(event, "bench", "1");
  for (auto _ : state) {
    state.PauseTiming();
    const std::string directory = freshFolder("sentry");
    fill(directory, count, ".envelope", envelope);
    const double baseline = listingSeconds(directory);
    client()->reset();
    auto sentry = std::make_shared<platform::SentryClient>(directory, "1");
    platform::SentryOptions options;
    options.dsn = "http://0123456789abcdef0123456789abcdef@127.0.0.1:9/sentry/42";
    state.ResumeTiming();
    const auto begin = Clock::now();
    sentry->start(options);
    const double seconds = waitForFirstSend(begin);
    state.SetIterationTime(std::max(seconds, 0.0));
    state.PauseTiming();
    sentry->waitIdle(std::chrono::minutes(60));
    if (seconds < 0) state.SkipWithError("no envelope was sent");
    record(state, "Sentry envelopes, " + std::to_string(count) + " files", seconds, baseline);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SentryOutboxFirstSend)->ArgName("files")->Arg(500)->Arg(100'000)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Sink and client are installed before the benchmarks run, since the uploader and the Sentry
  // client are created and launched inside them.
  platform::setLogSink(std::make_shared<SilentSink>());
  platform::setHttpClient(client());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench::printGoals();
  // The last run leaves its folder behind, as folders are otherwise cleared only when the next one
  // is made.
  std::filesystem::remove_all(std::filesystem::temp_directory_path() / "zorvan-bench-report-folders");
  return 0;
}
