// One request through the library (ZorvanRequest -> ZorvanHttpConnection -> libcurl worker ->
// main queue -> model) against a raw libcurl easy request to the same emulator endpoint. The
// argument is the service's answer time in milliseconds: 0 is bare loopback, where the two
// thread hand-offs of the library weigh most; 5 stands for a fast real service.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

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
#include "platform/runtime/RunLoop.h"

namespace {

using namespace zorvan;

emulator::Emulator* gEmulator = nullptr;
std::string gToken;
const std::string kPath = "/account/api/auth/user_game";

void setAnswerTime(const benchmark::State& state) {
  gEmulator->clearFaults();
  if (state.range(0) > 0) gEmulator->setFault(kPath, emulator::Fault::delayed(std::chrono::milliseconds(state.range(0))));
}

class DiscardLogSink final : public platform::LogSink {
 public:
  void write(platform::LogLevel, std::string_view) override {}
};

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
  RawRequest() : url_(gEmulator->baseUrl() + kPath + "?") {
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

 private:
  std::string url_;
  std::string body_;
  CURL* easy_ = curl_easy_init();
  curl_slist* headers_ = nullptr;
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

template <class Request>
void BM_RoundTrip(benchmark::State& state) {
  Request request;
  setAnswerTime(state);
  for (auto _ : state) {
    if (!request.run()) state.SkipWithError("request failed");
  }
}

// Both kinds in turns, so a busy machine slows them alike; the counters give each one's mean
// round trip and the library's overhead relative to the raw request.
void BM_Interleaved(benchmark::State& state) {
  RawRequest raw;
  LibraryRequest library;
  setAnswerTime(state);
  using Clock = std::chrono::steady_clock;
  Clock::duration rawTime{}, libraryTime{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    if (!raw.run()) state.SkipWithError("raw request failed");
    auto t1 = Clock::now();
    if (!library.run()) state.SkipWithError("library request failed");
    auto t2 = Clock::now();
    rawTime += t1 - t0;
    libraryTime += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  const double rawUs = std::chrono::duration<double, std::micro>(rawTime).count() / n;
  const double libraryUs = std::chrono::duration<double, std::micro>(libraryTime).count() / n;
  state.counters["raw_us"] = rawUs;
  state.counters["library_us"] = libraryUs;
  state.counters["overhead_pct"] = 100.0 * (libraryUs - rawUs) / rawUs;
}

BENCHMARK_TEMPLATE(BM_RoundTrip, RawRequest)->Name("BM_RawCurlEasy")->Arg(0)->Arg(5)->UseRealTime()->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_RoundTrip, LibraryRequest)->Name("BM_ZorvanRequest")->Arg(0)->Arg(5)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Interleaved)->Arg(0)->Arg(5)->Arg(20)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zorvan::platform::setLogSink(std::make_shared<DiscardLogSink>());
  emulator::Emulator server;
  if (server.start() <= 0) return 1;
  gEmulator = &server;
  zorvan::setServiceAddresses(zorvan::ServiceAddresses::fromJson(server.settingsJson()));
  gToken = server.account().signInGuest("BENCH-DEVICE");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  server.stop();
  return 0;
}
