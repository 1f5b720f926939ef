#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <numeric>
#include <set>
#include <thread>

#include "emulator/Emulator.h"
#include "platform/http/ContentType.h"
#include "platform/http/CurlHttpClient.h"
#include "platform/http/HttpExchange.h"
#include "platform/runtime/RunLoop.h"

namespace zorvan::platform {
namespace {

using emulator::Fault;

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GT(emulator_.start(), 0); }
  void TearDown() override {
    client_.reset();
    emulator_.stop();
  }

  HttpResult send(HttpRequest request, CurlHttpClient& client) {
    std::promise<HttpResult> promise;
    auto future = promise.get_future();
    client.send(std::move(request), [&promise](HttpResult r) { promise.set_value(std::move(r)); });
    EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return future.get();
  }
  HttpResult send(HttpRequest request) { return send(std::move(request), *client_); }

  HttpRequest get(const std::string& path) {
    HttpRequest r;
    r.url = emulator_.baseUrl() + path;
    return r;
  }

  emulator::Emulator emulator_;
  std::unique_ptr<CurlHttpClient> client_ = std::make_unique<CurlHttpClient>();
};

TEST_F(HttpClientTest, KeepsOneConnectionAcrossRequests) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(std::holds_alternative<HttpResponse>(send(get("/geoip"))));
  auto requests = emulator_.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].remotePort, requests[1].remotePort);
  EXPECT_EQ(requests[1].remotePort, requests[2].remotePort);
}

TEST_F(HttpClientTest, RefusesWhatItShouldNotSendOrKeep) {
  CurlHttpClient small(CurlHttpClient::Options{8});
  emulator_.setFault("/big", Fault::answer(200, std::string(64, 'x')));
  struct Case {
    const char* name;
    HttpRequest request;
    std::string description;  // a part of the failure's text
    CurlHttpClient* client;
  } cases[] = {
      {"header with a line break", [&] {
         auto r = get("/geoip");
         r.headers.emplace_back("Authorization", "Bearer a\r\nX-Injected: 1");
         return r;
       }(), "invalid header", client_.get()},
      {"answer over the size limit", get("/big"), "larger than 8 bytes", &small},
      {"scheme other than http", [] {
         HttpRequest r;
         r.url = "file:///etc/passwd";
         return r;
       }(), "", client_.get()},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = send(c.request, *c.client);
    auto* failure = std::get_if<HttpFailure>(&result);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, HttpFailure::Kind::transport);
    EXPECT_NE(failure->description.find(c.description), std::string::npos) << failure->description;
  }
  for (const auto& r : emulator_.requests()) EXPECT_FALSE(r.header("X-Injected"));
}

TEST_F(HttpClientTest, VerifiesTheServersCertificate) {
  emulator::Emulator hostile;
  ASSERT_GT(hostile.startTls(), 0);
  auto request = get("/geoip");
  request.url = hostile.baseUrl() + "/geoip";
  auto result = send(request);
  auto* failure = std::get_if<HttpFailure>(&result);
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->description.find("certificate"), std::string::npos) << failure->description;
  EXPECT_TRUE(hostile.requests().empty());
}

TEST_F(HttpClientTest, ASlowAnswerDoesNotHoldUpTheNextRequestToTheSameHost) {
  emulator_.setFault("/slow", Fault::delayed(std::chrono::seconds(120)));  // cut short when the emulator stops
  client_->send(get("/slow"), [](HttpResult) {});
  while (emulator_.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::promise<HttpResult> quick;
  client_->send(get("/geoip"), [&](HttpResult r) { quick.set_value(std::move(r)); });
  // Held up behind the busy connection, it waited about 30 s here.
  auto future = quick.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(std::holds_alternative<HttpResponse>(future.get()));
}

TEST_F(HttpClientTest, CancelCompletesOnceAndShutdownDrops) {
  emulator_.setFault("/slow", Fault::delayed(std::chrono::seconds(120)));  // cut short when the emulator stops
  std::promise<HttpResult> cancelled;
  auto id = client_->send(get("/slow"), [&](HttpResult r) { cancelled.set_value(std::move(r)); });
  while (emulator_.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  client_->cancel(id);
  client_->cancel(id);  // a second cancel is ignored
  auto future = cancelled.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  auto result = future.get();
  ASSERT_TRUE(std::holds_alternative<HttpFailure>(result));
  EXPECT_EQ(std::get<HttpFailure>(result).kind, HttpFailure::Kind::cancelled);

  std::atomic<int> calls{0};
  for (int i = 0; i < 3; ++i) client_->send(get("/slow"), [&](HttpResult) { ++calls; });
  client_->shutdown();
  client_->shutdown();
  EXPECT_EQ(calls.load(), 0);
  bool failedAtOnce = false;
  client_->send(get("/geoip"), [&](HttpResult r) { failedAtOnce = std::holds_alternative<HttpFailure>(r); });
  EXPECT_TRUE(failedAtOnce);
}

TEST_F(HttpClientTest, MainQueueCompletionsRunOnTheMainQueueOnceEach) {
  RunLoop::main().reset();  // this thread is the main one
  constexpr int kRequests = 30;
  std::vector<int> calls(kRequests + 1, 0);  // touched on the main queue only
  std::atomic<bool> offMain{false};
  auto completion = [&](int index, bool shouldSucceed) {
    return [&, index, shouldSucceed](HttpResult r) {
      if (!isMainThread()) offMain = true;
      calls[index] += std::holds_alternative<HttpResponse>(r) == shouldSucceed ? 1 : 100;
    };
  };
  for (int i = 0; i < kRequests; ++i) client_->sendToMain(get("/geoip"), completion(i, true));
  HttpRequest refused = get("/geoip");
  refused.headers.emplace_back("X-Split", "a\r\nb");  // fails before it is sent
  client_->sendToMain(refused, completion(kRequests, false));

  auto total = [&] { return std::accumulate(calls.begin(), calls.end(), 0); };
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return total() >= kRequests + 1; }, std::chrono::seconds(10)));
  EXPECT_FALSE(offMain.load());
  EXPECT_EQ(calls, std::vector<int>(kRequests + 1, 1));
}

// An exchange that notes the threads its steps ran on.
class NotingExchange final : public HttpExchange {
 public:
  struct Notes {
    std::atomic<bool> builtOnCaller{false};
    std::atomic<bool> readOnMain{true};
    std::atomic<bool> deliveredOnMain{false};
    std::atomic<int> deliveries{0};
    std::atomic<long> status{-1};
  };
  NotingExchange(std::shared_ptr<Notes> notes, std::thread::id caller, std::optional<HttpRequest> request)
      : notes_(std::move(notes)), caller_(caller), request_(std::move(request)) {}
  std::variant<HttpRequest, HttpFailure> request() override {
    notes_->builtOnCaller = std::this_thread::get_id() == caller_;
    if (!request_) return HttpFailure{HttpFailure::Kind::transport, "no request", 0};
    return std::move(*request_);
  }
  bool answered(HttpResult result) override {
    notes_->readOnMain = isMainThread();
    if (auto* response = std::get_if<HttpResponse>(&result)) notes_->status = response->status;
    return true;
  }
  void deliver() override {
    notes_->deliveredOnMain = isMainThread();
    ++notes_->deliveries;
  }

 private:
  std::shared_ptr<Notes> notes_;
  std::thread::id caller_;
  std::optional<HttpRequest> request_;
};

TEST_F(HttpClientTest, AnExchangeIsBuiltAndReadByTheWorkerAndDeliveredOnTheMainQueue) {
  RunLoop::main().reset();  // this thread is the main one
  const struct {
    const char* name;
    bool buildable;
    long status;  // -1: the failure stands for the answer
  } cases[] = {{"answered", true, 200}, {"no request can be made", false, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto notes = std::make_shared<NotingExchange::Notes>();
    client_->exchange(std::make_unique<NotingExchange>(notes, std::this_thread::get_id(),
                                                       c.buildable ? std::optional<HttpRequest>(get("/geoip")) : std::nullopt));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return notes->deliveries > 0; }, std::chrono::seconds(10)));
    RunLoop::main().runFor(std::chrono::milliseconds(20));  // a second delivery would show here
    EXPECT_FALSE(notes->builtOnCaller);
    EXPECT_FALSE(notes->readOnMain);
    EXPECT_TRUE(notes->deliveredOnMain);
    EXPECT_EQ(notes->deliveries, 1);
    EXPECT_EQ(notes->status, c.status);
  }
}

// The TCP connections this process holds to the port, each socket once: its own descriptors,
// asked for their peers. Not /proc/net/tcp: the kernel hands that table out a page per read and
// resumes its walk for each page at a saved place, which sockets opened and closed meanwhile
// anywhere on the machine shift, so under load one connection was listed two or three times.
int connectionsHeldTo(int port) {
  int count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const int fd = std::atoi(entry.path().filename().c_str());
    sockaddr_in peer{};
    sockaddr_in local{};
    socklen_t size = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 || peer.sin_family != AF_INET) continue;
    size = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) continue;
    // The emulator's own end of a connection has the port on its side.
    if (ntohs(peer.sin_port) == port && ntohs(local.sin_port) != port) ++count;
  }
  return count;
}

TEST_F(HttpClientTest, ABurstStaysWithinTheConnectionCapsAndKeepsFewIdleConnections) {
  CurlHttpClient::Options options;
  options.maxConnectionsPerHost = 3;
  options.maxConnections = 3;
  options.maxIdleConnections = 1;
  CurlHttpClient capped(options);
  emulator_.setFault("/slow", Fault::delayed(std::chrono::milliseconds(20)));
  constexpr int kRequests = 40;
  std::atomic<int> ended{0};
  std::atomic<int> mostOpen{0};
  std::mutex failuresMutex;
  std::vector<std::string> failures;
  std::promise<void> all;
  for (int i = 0; i < kRequests; ++i) {
    capped.send(get("/slow"), [&](HttpResult r) {
      // Sampled at every completion: the connections open at that moment.
      const int open = connectionsHeldTo(emulator_.port());
      for (int seen = mostOpen; open > seen && !mostOpen.compare_exchange_weak(seen, open);) {
      }
      if (auto* failure = std::get_if<HttpFailure>(&r)) {
        std::lock_guard lock(failuresMutex);
        failures.push_back(failure->description);
      }
      if (++ended == kRequests) all.set_value();
    });
  }
  ASSERT_EQ(all.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready) << ended.load();
  {
    std::lock_guard lock(failuresMutex);
    EXPECT_TRUE(failures.empty()) << failures.size() << " failed, the first: " << failures.front();
  }
  EXPECT_GE(mostOpen.load(), 1);
  EXPECT_LE(mostOpen.load(), 3) << "connections open at once";
  // Connections past the idle limit are closed as their transfers end.
  EXPECT_LE(connectionsHeldTo(emulator_.port()), 1);
}

// Requests beyond the connection caps wait inside libcurl for a connection to come free; each must
// go out as soon as one does, not when the worker or a time-out next wakes it (all made an hour here). Two
// clients take turns, as two parts of a game might, which varies the order of the server's answers.
TEST_F(HttpClientTest, RequestsWaitingForAConnectionGoOutAsConnectionsComeFree) {
  CurlHttpClient::Options options;
  options.longestSleep = std::chrono::hours(1);
  CurlHttpClient one(options);
  CurlHttpClient other(options);
  RunLoop::main().attachCurrentThread();
  constexpr int kRounds = 30;
  constexpr int kRequests = 100;
  auto burst = [&](CurlHttpClient& through) {
    int answered = 0;
    for (int i = 0; i < kRequests; ++i) {
      HttpRequest request = get("/geoip");
      request.connectTimeout = request.totalTimeout = std::chrono::hours(1);
      through.sendToMain(std::move(request), [&](HttpResult r) {
        if (std::holds_alternative<HttpResponse>(r)) ++answered;
      });
    }
    return RunLoop::main().runUntil([&] { return answered == kRequests; }, std::chrono::seconds(60));
  };
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_TRUE(burst(one)) << "round " << round;
    ASSERT_TRUE(burst(other)) << "round " << round;
  }
}

// Requests are handed over without a lock, and the worker is woken only when it sleeps. Each thread
// sends its next request as soon as the last one is answered, which is when the worker is on its
// way to sleep: every request gets its one answer.
TEST_F(HttpClientTest, RequestsFromManyThreadsAreEachAnsweredOnce) {
  CurlHttpClient::Options options;
  options.longestSleep = std::chrono::hours(1);
  CurlHttpClient client(options);
  constexpr int kThreads = 3;
  constexpr int kEach = 100;
  std::vector<std::atomic<int>> answers(kThreads * kEach);
  std::atomic<int> total{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const int index = t * kEach + i;
        HttpRequest request = get("/geoip");
        request.connectTimeout = request.totalTimeout = std::chrono::hours(1);
        client.send(std::move(request), [&, index](HttpResult r) {
          if (std::holds_alternative<HttpResponse>(r)) ++answers[index];
          ++total;
        });
        // Spun for, so the next request follows the answer as closely as it can.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (answers[index] == 0 && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
        if (answers[index] == 0) return;  // missed: the check below says so
      }
    });
  }
  for (auto& sender : senders) sender.join();
  for (int waited = 0; total < kThreads * kEach && waited < 1000; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(total.load(), kThreads * kEach);
  for (const auto& answer : answers) EXPECT_LE(answer.load(), 1);
}

// Beyond the transfers the client starts at once, requests wait in the client unbuilt; each is
// started as another ends, and one cancelled while it waits is answered as cancelled.
TEST_F(HttpClientTest, RequestsBeyondTheStartedTransfersWaitTheirTurn) {
  CurlHttpClient::Options options;
  options.maxStarted = 2;
  CurlHttpClient client(options);
  emulator_.setFault("/slow", Fault::delayed(std::chrono::milliseconds(20)));
  constexpr int kRequests = 8;
  std::atomic<int> underWay{0};
  std::atomic<int> mostUnderWay{0};
  std::mutex mutex;
  std::vector<std::string> outcomes(kRequests);
  std::atomic<int> ended{0};
  std::vector<HttpClient::RequestId> ids;
  std::atomic<bool> allSent{false};
  for (int i = 0; i < kRequests; ++i) {
    HttpRequest request = get("/slow");
    request.onStarted = [&] {
      const int now = ++underWay;
      for (int seen = mostUnderWay; now > seen && !mostUnderWay.compare_exchange_weak(seen, now);) {
      }
    };
    ids.push_back(client.send(std::move(request), [&, i](HttpResult r) {
      // The first answer, on the worker before it starts the next transfers: the last request is
      // still waiting behind the others, however slowly this thread sent them.
      if (i == 0) {
        for (int waited = 0; !allSent && waited < 30'000; ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        client.cancel(ids.back());
      }
      --underWay;
      std::lock_guard lock(mutex);
      if (auto* failure = std::get_if<HttpFailure>(&r)) {
        outcomes[i] = failure->kind == HttpFailure::Kind::cancelled ? "cancelled" : "failed";
      } else {
        outcomes[i] = "answered";
      }
      ++ended;
    }));
  }
  allSent = true;
  for (int waited = 0; ended < kRequests && waited < 30'000; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(ended.load(), kRequests);
  std::lock_guard lock(mutex);
  EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), "answered"), kRequests - 1);
  EXPECT_EQ(outcomes.back(), "cancelled");
  EXPECT_LE(mostUnderWay.load(), 2);
  EXPECT_EQ(emulator_.requests().size(), static_cast<std::size_t>(kRequests - 1));
}

TEST_F(HttpClientTest, AClientReleasedByItsOwnCompletionEndsItsWorkerCleanly) {
  auto client = std::make_shared<CurlHttpClient>();
  std::promise<void> released;
  client->send(get("/geoip"), [&client, &released](HttpResult) {
    client.reset();  // the last owner: the client is destroyed on its own worker thread
    released.set_value();
  });
  ASSERT_EQ(released.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(client);
}

TEST_F(HttpClientTest, AFormFileIsStreamedUpToItsCapAndARefusedOneIsNeverSent) {
  CurlHttpClient::Options options;
  options.maxUploadBytes = 1000;
  CurlHttpClient capped(options);
  const auto dir = std::filesystem::temp_directory_path() / ("zorvan-upload-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const struct {
    std::size_t size;
    bool sent;
  } cases[] = {{1000, true}, {1001, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string path = (dir / ("f" + std::to_string(c.size))).string();
    std::ofstream(path) << std::string(c.size, 'a');
    HttpRequest request = get("/account/api/mobile_log");
    request.method = "POST";
    HttpFormPart part;
    part.name = "file";
    part.fileName = "file";
    part.filePath = path;
    request.formParts.push_back(part);
    bool started = false;
    request.onStarted = [&] { started = true; };
    const auto before = emulator_.requests().size();
    auto result = send(std::move(request), capped);
    EXPECT_EQ(started, c.sent);
    EXPECT_EQ(emulator_.requests().size(), before + (c.sent ? 1 : 0));
    if (c.sent) {
      ASSERT_TRUE(std::holds_alternative<HttpResponse>(result));
      const auto requests = emulator_.requests();  // a copy: the part points into it
      const auto* file = requests.back().part("file");
      ASSERT_TRUE(file);
      EXPECT_EQ(file->data, std::string(c.size, 'a'));
    } else {
      ASSERT_TRUE(std::holds_alternative<HttpFailure>(result));
      EXPECT_EQ(std::get<HttpFailure>(result).kind, HttpFailure::Kind::fileRead);
      EXPECT_EQ(std::get<HttpFailure>(result).errorNumber, EFBIG);
    }
  }
  std::filesystem::remove_all(dir);
}

TEST_F(HttpClientTest, AFifoOrAFolderInPlaceOfTheFormFileIsRefusedWithoutStallingTheWorker) {
  const auto dir = std::filesystem::temp_directory_path() / ("zorvan-upload-kinds-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "folder");
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, (dir / "folder").string()}) {
    SCOPED_TRACE(path);
    HttpRequest request = get("/account/api/mobile_log");
    request.method = "POST";
    HttpFormPart part;
    part.name = "file";
    part.filePath = path;
    request.formParts.push_back(part);
    std::promise<HttpResult> promise;
    auto future = promise.get_future();
    client_->send(std::move(request), [&promise](HttpResult r) { promise.set_value(std::move(r)); });
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // A worker stuck opening the FIFO is let go by a writer, so that the case ends.
      ::close(::open(fifo.c_str(), O_RDWR));
      ADD_FAILURE() << "the worker waited for a writer of the FIFO";
    }
    auto result = future.get();
    ASSERT_TRUE(std::holds_alternative<HttpFailure>(result));
    EXPECT_EQ(std::get<HttpFailure>(result).kind, HttpFailure::Kind::fileRead);
    EXPECT_EQ(std::get<HttpFailure>(result).errorNumber, EISDIR);
  }
  // The worker goes on with the next request.
  EXPECT_TRUE(std::holds_alternative<HttpResponse>(send(get("/geoip"))));
  std::filesystem::remove_all(dir);
}

TEST(ContentTypeTest, TheAnswersMimeTypeIsMatchedWithoutCaseOrParameters) {
  const std::vector<std::string> accepted = {"application/json", " Text/JSON ", "text"};
  const struct {
    const char* header;
    std::optional<std::string> mimeType;
    bool acceptable;
  } cases[] = {
      {"application/json", "application/json", true},
      {"Application/JSON; charset=utf-8", "application/json", true},
      {"text/json", "text/json", true},
      {"text/html", "text/html", false},
      {"text", "text", false},  // an entry without a subtype matches nothing
      {"", std::nullopt, false},
      {" ; charset=utf-8", std::nullopt, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mimeTypeOf(c.header), c.mimeType) << c.header;
    EXPECT_EQ(isAcceptableMimeType(mimeTypeOf(c.header), accepted), c.acceptable) << c.header;
  }
  EXPECT_TRUE(isAcceptableMimeType("Application/Json", accepted));
}

}  // namespace
}  // namespace zorvan::platform
