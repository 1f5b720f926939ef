// One request through the library (ZorvanRequest -> ZorvanHttpConnection -> libcurl worker ->
// main queue -> model) against a raw libcurl easy request to the same emulator endpoint. The
// argument is the service's answer time in milliseconds: 0 is bare loopback, where the two
// thread hand-offs of the library weigh most; 5 stands for a fast real service.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <zorvan/ZorvanModelAccount.h>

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

void BM_RawCurlEasy(benchmark::State& state) {
  CURL* easy = curl_easy_init();
  std::string body;
  const std::string url = gEmulator->baseUrl() + kPath + "?";
  setAnswerTime(state);
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "SDK-Version: 1.54.5");
  headers = curl_slist_append(headers, ("Authorization: Bearer " + gToken).c_str());
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  for (auto _ : state) {
    body.clear();
    if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("request failed");
    benchmark::DoNotOptimize(body);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);
}

void BM_ZorvanRequest(benchmark::State& state) {
  auto client = std::make_shared<platform::CurlHttpClient>();
  auto connection = std::make_shared<ZorvanHttpConnection>(std::make_shared<ZorvanLogger>(),
                                                           std::make_shared<ZorvanConnectionManager>(), client);
  ZorvanApiAuth auth(std::make_shared<ProductionMode>(), connection);
  const ZorvanToken token(gToken, 0, 0);
  auto& loop = platform::RunLoop::main();
  loop.attachCurrentThread();
  setAnswerTime(state);
  for (auto _ : state) {
    bool done = false;
    std::int64_t userGameId = 0;
    auth.getAccount(token)->execute([&](const std::shared_ptr<ZorvanModel>& model, const std::optional<Error>& error) {
      done = true;
      if (auto account = std::dynamic_pointer_cast<ZorvanModelAccount>(model); account && !error) {
        userGameId = account->userGameId();
      }
    });
    loop.runUntil([&] { return done; }, std::chrono::seconds(10));
    if (userGameId == 0) state.SkipWithError("request failed");
  }
  client->shutdown();
}

BENCHMARK(BM_RawCurlEasy)->Arg(0)->Arg(5)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ZorvanRequest)->Arg(0)->Arg(5)->UseRealTime()->MinTime(2.0);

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
