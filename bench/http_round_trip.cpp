// Requests through the library (ZorvanRequest -> ZorvanHttpConnection -> libcurl worker -> main
// queue -> model) against raw libcurl to the same emulator endpoint, run in turns so that a busy
// machine slows both alike: one at a time (the argument is the service's answer time in
// milliseconds: 0 is bare loopback, where the library's thread hand-offs weigh most), and 1 to
// 1,000 in flight at once (raw: one multi handle with the library's connection caps). Also the
// caller's cost of execute() alone.
//
// As a game sees it: the service addresses name the machine by its host name (see GameWorld.h),
// and the default log sink writes every line to standard error, redirected into a file.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "CallTimes.h"
#include "GameWorld.h"

#include <zorvan/ZorvanModelAccount.h>
#include <zorvan/ZorvanVersion.h>

#include "core/logging/ZorvanLogger.h"
#include "core/settings/ServiceAddresses.h"
#include "emulator/Emulator.h"
#include "network/api/ZorvanApiAuth.h"
#include "network/connection/ZorvanConnectionManager.h"
#include "network/connection/ZorvanHttpConnection.h"
#include "platform/http/CurlHttpClient.h"
#include "platform/log/LogSink.h"
#include "platform/runtime/BackgroundThread.h"
#include "platform/runtime/RunLoop.h"

namespace {

using namespace zorvan;

emulator::Emulator* gEmulator = nullptr;
std::string gHost;
std::string gToken;
const std::string kPath = "/account/api/auth/user_game";

void setAnswerTime(const benchmark::State& state) {
  gEmulator->clearFaults();
  if (state.range(0) > 0) gEmulator->setFault(kPath, emulator::Fault::delayed(std::chrono::milliseconds(state.range(0))));
}

class ProductionMode final : public ZorvanConfigProtocol {
 public:
  bool isDevMode() override { return false; }
};

size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The same GET with the same headers on one kept-alive easy handle, answered on this thread.
class RawRequest {
 public:
  RawRequest() : url_(bench::replaced(gEmulator->baseUrl(), "127.0.0.1", gHost) + kPath + "?") {
    headers_ = curl_slist_append(headers_, (std::string("SDK-Version: ") + kZorvanSdkVersion).c_str());
    headers_ = curl_slist_append(headers_, ("Authorization: Bearer " + gToken).c_str());
    curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body_);
  }
  ~RawRequest() {
    curl_slist_free_all(headers_);
    curl_easy_cleanup(easy_);
  }
  bool run() {
    body_.clear();
    return curl_easy_perform(easy_) == CURLE_OK && !body_.empty();
  }
  CURL* handle() { return easy_; }

 private:
  std::string url_;
  std::string body_;
  CURL* easy_ = curl_easy_init();
  curl_slist* headers_ = nullptr;
};

// Wakes a thread sleeping in poll() on the descriptor, and that thread's wait.
void wake(int eventFd) {
  const std::uint64_t one = 1;
  (void)!::write(eventFd, &one, sizeof one);
}

void awaitWake(int eventFd) {
  pollfd watched{eventFd, POLLIN, 0};
  while (::poll(&watched, 1, -1) < 0) {
  }
  std::uint64_t count = 0;
  (void)!::read(eventFd, &count, sizeof count);
}

// The raw request behind the two hand-offs a library that never blocks its caller cannot do
// without: the caller wakes a worker sleeping in poll() (in the background class, as the library's
// worker is), which performs the request and wakes the caller sleeping in poll(). What those two
// wakes cost on this machine, apart from any library.
class HandedOffRawRequest {
 public:
  HandedOffRawRequest() : worker_([this] { work(); }) {}
  ~HandedOffRawRequest() {
    stopping_ = true;
    wake(toWorker_);
    worker_.join();
    ::close(toWorker_);
    ::close(toCaller_);
  }
  bool run() {
    wake(toWorker_);
    awaitWake(toCaller_);
    return ok_.load();
  }

 private:
  void work() {
    platform::becomeBackgroundThread("bench.worker");
    for (;;) {
      awaitWake(toWorker_);
      if (stopping_) return;
      ok_ = raw_.run();
      wake(toCaller_);
    }
  }

  RawRequest raw_;
  int toWorker_ = ::eventfd(0, EFD_CLOEXEC);
  int toCaller_ = ::eventfd(0, EFD_CLOEXEC);
  std::atomic<bool> stopping_{false};
  std::atomic<bool> ok_{false};
  std::thread worker_;
};

// The account request as the library makes it, run until its completion on the main queue.
class LibraryRequest {
 public:
  LibraryRequest()
      : client_(std::make_shared<platform::CurlHttpClient>()),
        auth_(std::make_shared<ProductionMode>(),
              std::make_shared<ZorvanHttpConnection>(std::make_shared<ZorvanLogger>(),
                                                     std::make_shared<ZorvanConnectionManager>(), client_)),
        token_(gToken, 0, 0) {
    platform::RunLoop::main().attachCurrentThread();
  }
  ~LibraryRequest() { client_->shutdown(); }
  ZorvanApiAuth& auth() { return auth_; }
  bool run() {
    bool done = false;
    std::int64_t userGameId = 0;
    auth_.getAccount(token_)->execute([&](const std::shared_ptr<ZorvanModel>& model, const std::optional<Error>& error) {
      done = true;
      if (auto account = std::dynamic_pointer_cast<ZorvanModelAccount>(model); account && !error) {
        userGameId = account->userGameId();
      }
    });
    platform::RunLoop::main().runUntil([&] { return done; }, std::chrono::seconds(10));
    return userGameId != 0;
  }

 private:
  std::shared_ptr<platform::CurlHttpClient> client_;
  ZorvanApiAuth auth_;
  ZorvanToken token_;
};

// The caller's cost of execute() alone (the answer is awaited outside the timing).
void BM_ExecuteCallerCost(benchmark::State& state) {
  LibraryRequest library;
  gEmulator->clearFaults();
  ZorvanApiAuth& auth = library.auth();
  const ZorvanToken token(gToken, 0, 0);
  int pending = 0;
  timeEachCall(
      state,
      [&] {
        ++pending;
        auth.getAccount(token)->execute(
            [&](const std::shared_ptr<ZorvanModel>&, const std::optional<Error>&) { --pending; });
      },
      [] { platform::RunLoop::main().runOnce(); }, 2000);
  platform::RunLoop::main().runUntil([&] { return pending == 0; }, std::chrono::seconds(120));
}

// The same cost when each request is made after the previous one was answered, as a game makes its
// requests: the worker sleeps between them, so every call wakes it, but no backlog grows the heap.
void BM_ExecuteOneAtATime(benchmark::State& state) {
  LibraryRequest library;
  gEmulator->clearFaults();
  ZorvanApiAuth& auth = library.auth();
  const ZorvanToken token(gToken, 0, 0);
  using Clock = std::chrono::steady_clock;
  std::vector<double> times;
  for (auto _ : state) {
    bool done = false;
    const auto t0 = Clock::now();
    auth.getAccount(token)->execute([&](const std::shared_ptr<ZorvanModel>&, const std::optional<Error>&) { done = true; });
    const auto t1 = Clock::now();
    state.PauseTiming();
    times.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
    platform::RunLoop::main().runUntil([&] { return done; }, std::chrono::seconds(10));
    state.ResumeTiming();
  }
  std::sort(times.begin(), times.end());
  state.counters["p50_ns"] = times[times.size() / 2];
  state.counters["p99_ns"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
}

// N requests in flight at once, through the library and through one raw libcurl multi handle with
// N easy handles, in turns; the counters give each one's mean time for the whole batch.
void BM_InFlight(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  gEmulator->clearFaults();
  LibraryRequest library;
  std::vector<std::unique_ptr<RawRequest>> raws;
  for (int i = 0; i < n; ++i) raws.push_back(std::make_unique<RawRequest>());
  CURLM* multi = curl_multi_init();
  curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
  curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, 12L);
  curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, 12L);
  using Clock = std::chrono::steady_clock;
  Clock::duration rawTime{}, libraryTime{};
  const ZorvanToken token(gToken, 0, 0);
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (auto& raw : raws) curl_multi_add_handle(multi, raw->handle());
    // Each finished handle is removed at once and the multi performed again before it sleeps, as
    // the library does: libcurl 7.88 otherwise leaves a handle that waited for a connection
    // waiting until the poll's time-out.
    for (int left = n; left > 0;) {
      int running = 0;
      curl_multi_perform(multi, &running);
      bool ended = false;
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        curl_multi_remove_handle(multi, message->easy_handle);
        --left;
        ended = true;
      }
      if (left > 0 && !ended) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    auto t1 = Clock::now();
    int pending = n;
    for (int i = 0; i < n; ++i) {
      library.auth().getAccount(token)->execute(
          [&](const std::shared_ptr<ZorvanModel>&, const std::optional<Error>&) { --pending; });
    }
    platform::RunLoop::main().runUntil([&] { return pending == 0; }, std::chrono::seconds(120));
    auto t2 = Clock::now();
    rawTime += t1 - t0;
    libraryTime += t2 - t1;
  }
  curl_multi_cleanup(multi);
  const double iterations = static_cast<double>(state.iterations());
  const double rawUs = std::chrono::duration<double, std::micro>(rawTime).count() / iterations;
  const double libraryUs = std::chrono::duration<double, std::micro>(libraryTime).count() / iterations;
  state.counters["raw_us"] = rawUs;
  state.counters["library_us"] = libraryUs;
  state.counters["ratio"] = libraryUs / rawUs;
}

// The kinds in turns, so a busy machine slows them alike; the counters give each one's mean round
// trip and the library's overhead relative to the raw request, and to the raw request behind the
// same two thread hand-offs.
void BM_Interleaved(benchmark::State& state) {
  RawRequest raw;
  HandedOffRawRequest handedOff;
  LibraryRequest library;
  setAnswerTime(state);
  using Clock = std::chrono::steady_clock;
  Clock::duration rawTime{}, handedOffTime{}, libraryTime{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    if (!raw.run()) state.SkipWithError("raw request failed");
    auto t1 = Clock::now();
    if (!handedOff.run()) state.SkipWithError("handed-off raw request failed");
    auto t2 = Clock::now();
    if (!library.run()) state.SkipWithError("library request failed");
    auto t3 = Clock::now();
    rawTime += t1 - t0;
    handedOffTime += t2 - t1;
    libraryTime += t3 - t2;
  }
  const double n = static_cast<double>(state.iterations());
  auto meanUs = [n](Clock::duration total) { return std::chrono::duration<double, std::micro>(total).count() / n; };
  const double rawUs = meanUs(rawTime);
  const double handedOffUs = meanUs(handedOffTime);
  const double libraryUs = meanUs(libraryTime);
  state.counters["raw_us"] = rawUs;
  state.counters["handed_off_us"] = handedOffUs;
  state.counters["library_us"] = libraryUs;
  state.counters["overhead_pct"] = 100.0 * (libraryUs - rawUs) / rawUs;
  state.counters["over_handed_off_pct"] = 100.0 * (libraryUs - handedOffUs) / handedOffUs;
}

// The caller's side of one wake of a background-class thread sleeping in poll() (an eventfd
// write), as execute() pays it when the worker sleeps: p50 and p99 of the write alone.
void BM_WakeSleepingThread(benchmark::State& state) {
  const int toWorker = ::eventfd(0, EFD_CLOEXEC);
  const int toCaller = ::eventfd(0, EFD_CLOEXEC);
  std::atomic<bool> stopping{false};
  std::thread worker([&] {
    platform::becomeBackgroundThread("bench.worker");
    for (;;) {
      awaitWake(toWorker);
      if (stopping) return;
      wake(toCaller);
    }
  });
  using Clock = std::chrono::steady_clock;
  std::vector<double> times;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    wake(toWorker);
    const auto t1 = Clock::now();
    state.PauseTiming();
    times.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
    awaitWake(toCaller);
    // Asleep again before the next wake, as the HTTP worker is between a game's requests.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    state.ResumeTiming();
  }
  stopping = true;
  wake(toWorker);
  worker.join();
  ::close(toWorker);
  ::close(toCaller);
  std::sort(times.begin(), times.end());
  state.counters["p50_ns"] = times[times.size() / 2];
  state.counters["p99_ns"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
}

BENCHMARK(BM_Interleaved)->Arg(0)->Arg(5)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_ExecuteCallerCost)->Iterations(2000);
BENCHMARK(BM_ExecuteOneAtATime)->Iterations(2000);
BENCHMARK(BM_WakeSleepingThread)->Iterations(2000);
BENCHMARK(BM_InFlight)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zorvan::bench::logIntoFile("zorvan-bench-http.log");
  emulator::Emulator server;
  if (server.start() <= 0) return 1;
  gEmulator = &server;
  gHost = zorvan::bench::serviceHost();
  std::printf("service host: %s\n", gHost.c_str());
  zorvan::setServiceAddresses(zorvan::bench::underHostName(zorvan::ServiceAddresses::fromJson(server.settingsJson()), gHost));
  gToken = server.account().signInGuest("BENCH-DEVICE");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  server.stop();
  return 0;
}
