// Requests through the library (ZorvanRequest -> ZorvanHttpConnection -> libcurl worker -> main
// queue -> model) against raw libcurl to the same emulator endpoint, run in turns so that a busy
// machine slows both alike: one at a time (the argument is the service's answer time in
// milliseconds: 0 is bare loopback, where the library's thread hand-offs weigh most), and 1 to
// 1,000 in flight at once (raw: a plain libcurl multi loop, with the library's connection caps and
// as few transfers started at once as the library starts, and without either). Also the caller's
// cost of execute() alone, one at a time (against the bare wake of a sleeping thread of the same
// scheduling class) and in a burst (against a plain lock-free hand-off).
//
// As a game sees it: the service addresses name the machine by its host name (see GameWorld.h),
// and the default log sink writes every line to standard error, redirected into a file.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "CallTimes.h"
#include "GameWorld.h"
#include "Goals.h"
#include "PlainHandOff.h"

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
#include "platform/network/Reachability.h"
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
    // As in any program with threads (the library sets it too): without it libcurl changes the
    // SIGPIPE disposition around every handle's step, two system calls each time.
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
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
// without, made as the library makes them and nothing else: the caller wakes a worker sleeping in
// poll() through an eventfd (in the background class, as the library's worker is), which performs
// the request and posts its end to the main queue, where the caller waits in a turn of the loop.
// What those two wakes cost on this machine, apart from any library.
class HandedOffRawRequest {
 public:
  HandedOffRawRequest() : worker_([this] { work(); }) {}
  ~HandedOffRawRequest() {
    stopping_ = true;
    wake(toWorker_);
    worker_.join();
    ::close(toWorker_);
  }
  bool run() {
    bool done = false;
    done_.store(&done);
    wake(toWorker_);
    platform::RunLoop::main().runUntil([&] { return done; }, std::chrono::seconds(10));
    return done && ok_.load();
  }

 private:
  void work() {
    platform::becomeBackgroundThread("bench.worker");
    for (;;) {
      awaitWake(toWorker_);
      if (stopping_) return;
      ok_ = raw_.run();
      platform::dispatchMain([done = done_.load()] { *done = true; });
    }
  }

  RawRequest raw_;
  int toWorker_ = ::eventfd(0, EFD_CLOEXEC);
  std::atomic<bool*> done_{nullptr};  // the caller's, set before each wake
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

using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> times, double fraction) {
  std::sort(times.begin(), times.end());
  return times[std::min(times.size() - 1, static_cast<std::size_t>(static_cast<double>(times.size()) * fraction))];
}

// The scheduling class of this process's thread of that name: "batch", "other", ...
std::string schedulingClassOf(const std::string& threadName) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    if (name != threadName) continue;
    std::string stat;
    std::getline(std::ifstream(task.path() / "stat"), stat);
    // Field 41, counted after the name's closing parenthesis (field 2).
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 41 && fields >> field; ++i) {
    }
    const int policy = std::atoi(field.c_str());
    return policy == SCHED_BATCH ? "batch" : policy == SCHED_IDLE ? "idle" : policy == SCHED_OTHER ? "other" : field;
  }
  return "none";
}

// execute() in a burst: 2,000 calls timed one by one while the answers come back behind them
// (outside the timing, a turn of the main queue every 64 calls), thousands waiting for the
// service, so the game's heap grows by what each waiting request holds there (counter
// held_bytes_per_request). Against a plain lock-free hand-off of items of that size to a worker of
// the HTTP worker's scheduling class, kept the same way, each call timed in the same pattern.
// Goal: p99 <= 10 us.
void BM_ExecuteInABurst(benchmark::State& state) {
  LibraryRequest library;
  gEmulator->clearFaults();
  ZorvanApiAuth& auth = library.auth();
  const ZorvanToken token(gToken, 0, 0);
  int pending = 0;
  const auto heapBefore = ::mallinfo2().uordblks;
  timeEachCall(
      state,
      [&] {
        ++pending;
        auth.getAccount(token)->execute(
            [&](const std::shared_ptr<ZorvanModel>&, const std::optional<Error>&) { --pending; });
      },
      [] { platform::RunLoop::main().runOnce(); }, 2000);
  const double heldPerRequest =
      pending > 0 ? static_cast<double>(::mallinfo2().uordblks - heapBefore) / pending : 0;
  platform::RunLoop::main().runUntil([&] { return pending == 0; }, std::chrono::seconds(120));

  std::vector<double> baseline;
  {
    const auto itemBytes = static_cast<std::size_t>(std::clamp(heldPerRequest, 64.0, 4096.0));
    bench::PlainHandOff<std::unique_ptr<char[]>> plain;
    for (int i = 0; i < 4000; ++i) {
      const auto t0 = Clock::now();
      // Written whole, as a request's objects are.
      plain.push(std::make_unique<char[]>(itemBytes));
      const auto t1 = Clock::now();
      if (i >= 2000) baseline.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
    }
  }
  const double p99 = state.counters["p99_ns"] / 1000;
  const double baselineP99 = percentile(baseline, 0.99) / 1000;
  state.counters["held_bytes_per_request"] = heldPerRequest;
  state.counters["plain_p50_ns"] = percentile(baseline, 0.5);
  state.counters["plain_p99_ns"] = baselineP99 * 1000;
  bench::goal(state, "execute() in a burst",
              {bench::figure(p99, "us", "p99"),
               bench::figure(baselineP99, "us", "a plain lock-free hand-off of as many bytes held: p99"),
               bench::ratio(p99, baselineP99), "p99 <= 10 us", p99 <= 10});
}

// While no interface but loopback is up and the services are on loopback hosts: the network is
// not known to be up, so each request's reachability answer comes from the services' addresses.
class NoNetworkButLoopback {
 public:
  NoNetworkButLoopback() : before_(serviceAddresses()) {
    setServiceAddresses(ServiceAddresses::fromJson(gEmulator->settingsJson()));
    platform::setInterfaceProbe([]() -> std::optional<bool> { return false; });
    platform::startReachabilityProbe();
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (platform::isNetworkKnownReachable() && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~NoNetworkButLoopback() {
    platform::setInterfaceProbe(nullptr);
    setServiceAddresses(before_);
  }
  bool inEffect() const { return !platform::isNetworkKnownReachable() && publisherServicesAreLocal(); }

 private:
  const ServiceAddresses before_;
};

// execute() one at a time, as a game makes its requests: each call made once the previous one was
// answered and the HTTP worker has gone back to sleep, so every call wakes it. In turns with the
// bare wake of a thread of the worker's scheduling class sleeping in poll() (an eventfd write),
// after the same pause. Argument 0: the machine's network, the services under its host name;
// 1: no network but loopback, the services on it. Goal: p99 <= 20 us.
void BM_ExecuteOneAtATime(benchmark::State& state) {
  std::optional<NoNetworkButLoopback> offline;
  if (state.range(0) == 1) {
    offline.emplace();
    if (!offline->inEffect()) {
      state.SkipWithError("the network still counts as up");
      return;
    }
  }
  const std::string network = offline ? "no network, services on loopback" : "the machine's network";
  state.SetLabel(network);
  LibraryRequest library;
  gEmulator->clearFaults();
  ZorvanApiAuth& auth = library.auth();
  const ZorvanToken token(gToken, 0, 0);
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
  // Long enough for a worker to be asleep again, as between a game's requests.
  const auto pause = [] { std::this_thread::sleep_for(std::chrono::microseconds(500)); };
  std::vector<double> times, wakes;
  for (auto _ : state) {
    bool done = false;
    const auto t0 = Clock::now();
    auth.getAccount(token)->execute([&](const std::shared_ptr<ZorvanModel>&, const std::optional<Error>&) { done = true; });
    const auto t1 = Clock::now();
    state.PauseTiming();
    times.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
    platform::RunLoop::main().runUntil([&] { return done; }, std::chrono::seconds(10));
    pause();
    const auto w0 = Clock::now();
    wake(toWorker);
    const auto w1 = Clock::now();
    wakes.push_back(std::chrono::duration<double, std::nano>(w1 - w0).count());
    awaitWake(toCaller);
    pause();
    state.ResumeTiming();
  }
  stopping = true;
  wake(toWorker);
  worker.join();
  ::close(toWorker);
  ::close(toCaller);
  state.counters["p50_ns"] = percentile(times, 0.5);
  state.counters["p99_ns"] = percentile(times, 0.99);
  state.counters["wake_p50_ns"] = percentile(wakes, 0.5);
  state.counters["wake_p99_ns"] = percentile(wakes, 0.99);
  const double p99 = percentile(times, 0.99) / 1000;
  const double wakeP99 = percentile(wakes, 0.99) / 1000;
  bench::goal(state, "execute() one at a time, " + network,
              {bench::figure(percentile(times, 0.5) / 1000, "us", "p50") + ", " + bench::figure(p99, "us", "p99"),
               bench::figure(percentile(wakes, 0.5) / 1000, "us", "the bare wake: p50") + ", " +
                   bench::figure(wakeP99, "us", "p99"),
               bench::ratio(p99, wakeP99), "p99 <= 20 us", p99 <= 20});
}

// A libcurl multi handle run the way a plain libcurl program runs it: add the easy handles, then
// perform, take what ended (adding the next handle in its place), and wait in curl_multi_poll
// (for the sockets or libcurl's own timers) only when nothing ended. A handle that waits inside
// libcurl for a connection goes out at the next perform once one is free. Capped: the library's
// connection caps, and no more transfers started at once than the library starts; uncapped: a
// connection each, every handle added at once.
class RawMulti {
 public:
  RawMulti(int n, bool capped) : multi_(curl_multi_init()) {
    for (int i = 0; i < n; ++i) raws_.push_back(std::make_unique<RawRequest>());
    if (capped) {
      const platform::CurlHttpClient::Options library;
      curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, library.maxConnectionsPerHost);
      curl_multi_setopt(multi_, CURLMOPT_MAX_TOTAL_CONNECTIONS, library.maxConnections);
      curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, library.maxIdleConnections);
      maxStarted_ = library.maxStarted;
    } else {
      curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, static_cast<long>(n));
      maxStarted_ = raws_.size();
    }
  }
  ~RawMulti() {
    raws_.clear();
    curl_multi_cleanup(multi_);
  }
  void run() {
    std::size_t added = 0;
    for (; added < std::min(maxStarted_, raws_.size()); ++added) curl_multi_add_handle(multi_, raws_[added]->handle());
    for (std::size_t left = raws_.size(); left > 0;) {
      int running = 0;
      curl_multi_perform(multi_, &running);
      bool ended = false;
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        curl_multi_remove_handle(multi_, message->easy_handle);
        if (added < raws_.size()) curl_multi_add_handle(multi_, raws_[added++]->handle());
        --left;
        ended = true;
      }
      if (left > 0 && !ended) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
  }

 private:
  CURLM* multi_;
  std::vector<std::unique_ptr<RawRequest>> raws_;
  std::size_t maxStarted_ = 0;
};

// N requests in flight at once: through the library, through a raw multi loop with the library's
// connection caps, and through one without caps, in turns; each one's mean time for the whole
// batch. Goal: the library within 1.10x the capped raw loop.
void BM_InFlight(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  gEmulator->clearFaults();
  LibraryRequest library;
  RawMulti capped(n, true);
  RawMulti uncapped(n, false);
  Clock::duration cappedTime{}, uncappedTime{}, libraryTime{};
  const ZorvanToken token(gToken, 0, 0);
  for (auto _ : state) {
    const auto t0 = Clock::now();
    capped.run();
    const auto t1 = Clock::now();
    uncapped.run();
    const auto t2 = Clock::now();
    int pending = n;
    for (int i = 0; i < n; ++i) {
      library.auth().getAccount(token)->execute(
          [&](const std::shared_ptr<ZorvanModel>&, const std::optional<Error>&) { --pending; });
    }
    platform::RunLoop::main().runUntil([&] { return pending == 0; }, std::chrono::seconds(120));
    const auto t3 = Clock::now();
    cappedTime += t1 - t0;
    uncappedTime += t2 - t1;
    libraryTime += t3 - t2;
  }
  const double iterations = static_cast<double>(state.iterations());
  auto meanUs = [&](Clock::duration total) { return std::chrono::duration<double, std::micro>(total).count() / iterations; };
  const double cappedUs = meanUs(cappedTime);
  const double uncappedUs = meanUs(uncappedTime);
  const double libraryUs = meanUs(libraryTime);
  state.counters["raw_capped_us"] = cappedUs;
  state.counters["raw_uncapped_us"] = uncappedUs;
  state.counters["library_us"] = libraryUs;
  state.counters["vs_uncapped"] = libraryUs / uncappedUs;
  bench::goal(state, "requests in flight, N=" + std::to_string(n),
              {bench::figure(libraryUs / 1000, "ms"),
               bench::figure(cappedUs / 1000, "ms", "raw multi loop, capped") + "; " +
                   bench::figure(uncappedUs / 1000, "ms", "uncapped"),
               bench::ratio(libraryUs, cappedUs), "<= 1.10x the capped raw loop", libraryUs <= 1.10 * cappedUs});
}

// The kinds in turns, so a busy machine slows them alike; the counters give each one's mean round
// trip and the library's overhead relative to the raw request, and to the raw request behind the
// same two thread hand-offs (its worker in the HTTP worker's scheduling class, the label says).
void BM_Interleaved(benchmark::State& state) {
  RawRequest raw;
  HandedOffRawRequest handedOff;
  LibraryRequest library;
  setAnswerTime(state);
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
  state.SetLabel("HTTP worker: " + schedulingClassOf("zorvan.http") +
                 ", handed-off worker: " + schedulingClassOf("bench.worker"));
  bench::goal(state, "round trip, answer after " + std::to_string(state.range(0)) + " ms",
              {bench::figure(libraryUs, "us"),
               bench::figure(handedOffUs, "us", "raw behind the same two hand-offs") + "; " +
                   bench::figure(rawUs, "us", "raw"),
               bench::ratio(libraryUs, handedOffUs), "<= 1.10x the handed-off raw", libraryUs <= 1.10 * handedOffUs});
}

BENCHMARK(BM_Interleaved)->Arg(0)->Arg(5)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_ExecuteInABurst)->Iterations(2000);
BENCHMARK(BM_ExecuteOneAtATime)->ArgName("offline")->Arg(0)->Arg(1)->Iterations(2000);
BENCHMARK(BM_InFlight)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zorvan::bench::logIntoFile("zorvan-bench-http.log");
  emulator::Emulator server;
  // A connection kept alive holds a server thread: the uncapped loop keeps one per request.
  server.setServerThreads(1100);
  if (server.start() <= 0) return 1;
  gEmulator = &server;
  gHost = zorvan::bench::serviceHost();
  std::printf("service host: %s\n", gHost.c_str());
  zorvan::setServiceAddresses(zorvan::bench::underHostName(zorvan::ServiceAddresses::fromJson(server.settingsJson()), gHost));
  gToken = server.account().signInGuest("BENCH-DEVICE");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench::printGoals();
  server.stop();
  return 0;
}
