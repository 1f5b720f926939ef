/*
 * Checks the connection against a client that records requests instead of sending them, so a test
 * can inspect them and decide when, on which thread and with what each one is answered. Such an
 * answer reaches the caller only after drainMain() has run the main queue. The fixture declares
 * the network reachable, because a refused request would never get to the client; the last test
 * removes that override to exercise the refusal itself.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "core/logging/ZorvanLogger.h"
#include "core/settings/ServiceAddresses.h"
#include "network/connection/ZorvanConnectionManager.h"
#include "network/connection/ZorvanHttpConnection.h"
#include "platform/http/RecordingHttpClient.h"
#include "platform/network/Reachability.h"
#include "support/RuntimeFixture.h"

namespace zorvan {
namespace {

class ConnectionUnitTest : public testing::RuntimeFixture {
 protected:
  void SetUp() override {
    // The base fixture is set up first and torn down last, so the override is changed only while
    // the runtime is in place.
    RuntimeFixture::SetUp();
    platform::setReachabilityOverride(true);
  }
  void TearDown() override {
    // Clears the override, which is shared state outside the fixture and would otherwise carry
    // over into later tests.
    platform::setReachabilityOverride(std::nullopt);
    RuntimeFixture::TearDown();
  }
  // The caller gets the only strong reference, so resetting it really ends the connection, while
  // the recording client lives on in the fixture.
  std::shared_ptr<ZorvanHttpConnection> makeConnection() {
    return std::make_shared<ZorvanHttpConnection>(std::make_shared<ZorvanLogger>(),
                                                  std::make_shared<ZorvanConnectionManager>(), client_);
  }
  std::shared_ptr<platform::RecordingHttpClient> client_ = std::make_shared<platform::RecordingHttpClient>();
};

TEST_F(ConnectionUnitTest, RequestsCarryTheTimeoutsAndOnlyExecuteChecksContentTypes) {
  auto connection = makeConnection();
  connection->setTimeouts({std::chrono::milliseconds(1500), std::chrono::milliseconds(9000)});
  // Both calls accept a null callback. Nothing is answered here; the recorded requests are all
  // that is examined.
  connection->execute("http://h/a", std::nullopt, std::nullopt, "GET", nullptr);
  connection->upload("http://h/mobile_log", std::nullopt, "/tmp/file", nullptr);
  auto requests = client_->requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& r : requests) {
    EXPECT_EQ(r.connectTimeout, std::chrono::milliseconds(1500));
    EXPECT_EQ(r.totalTimeout, std::chrono::milliseconds(9000));
  }
  EXPECT_EQ(requests[0].acceptableContentTypes,
            (std::vector<std::string>{"text/html", "application/json", "application/octet-stream", "keep-alive"}));
  // An empty list means that no content type is checked, which is why an upload may be answered
  // with plain text.
  EXPECT_TRUE(requests[1].acceptableContentTypes.empty());
  ASSERT_FALSE(requests[1].formParts.empty());
  // The request names the file by path, so it can be recorded without such a file existing.
  EXPECT_EQ(requests[1].formParts[0].filePath, "/tmp/file");
}

TEST_F(ConnectionUnitTest, AnswerAfterTheConnectionIsGoneStillReachesTheCallerOnTheMainQueue) {
  auto connection = makeConnection();
  int calls = 0;
  std::optional<Value> received;
  connection->execute("http://h/a", std::nullopt, std::nullopt, "GET",
                      [&](const std::optional<Value>& dictionary, const std::optional<Error>&) {
                        ++calls;
                        received = dictionary;
                      });
  connection.reset();
  const auto ids = client_->pendingIds();
  ASSERT_EQ(ids.size(), 1u);
  // The client answers on a thread of its own.
  std::thread([&] {
    client_->answer(ids[0], platform::HttpResponse{200, "application/json", {}, R"({"ok":true})"});
  }).join();
  EXPECT_EQ(calls, 0);  // not before the main queue runs
  drainMain();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(received, (Value{{"ok", true}}));
  EXPECT_TRUE(log_->contains("Zorvan HTTP request http://h/a?"));
}

TEST_F(ConnectionUnitTest, UnreadableUploadFileIsLoggedAlsoWithoutACompletion) {
  auto connection = makeConnection();
  connection->upload("http://h/mobile_log", std::nullopt, "/missing/log.txt", nullptr);
  const auto ids = client_->pendingIds();
  ASSERT_EQ(ids.size(), 1u);
  // Imitates the client's report of a file that could not be opened. With no completion to receive
  // the error, the log is the only place where it shows.
  client_->answer(ids[0], platform::HttpFailure{platform::HttpFailure::Kind::fileRead, "could not read /missing/log.txt",
                                                ENOENT});
  drainMain();
  EXPECT_TRUE(log_->contains("Zorvan error:  description-could not read /missing/log.txt, kode-" + std::to_string(ENOENT)));
}

TEST_F(ConnectionUnitTest, HostileAnswerBodiesGiveNoDictionaryAndAreNotQuotedInTheLog) {
  const std::string secret = "eyJhbGciOiJIUzI1NiJ9.secret";
  // The second body begins with a complete object, so a reader that stopped at the NUL would
  // wrongly accept {"user_game_id":1}. The last two nest 200,000 arrays and 100,000 objects deep,
  // which must end in a parse error and not in exhausted stack.
  const std::string bodies[] = {
      R"({"access_token":")" + secret,                                     // truncated
      std::string(R"({"user_game_id":1})") + '\0' + R"({"x":")" + secret,   // a NUL, then more
      R"({"a":)" + std::string(200000, '[') + std::string(200000, ']') + "}",  // nested past the limit
      std::string(100000, '{'),
  };
  auto connection = makeConnection();
  for (const auto& body : bodies) {
    // Shortened, because two of the bodies are 100,000 characters or longer.
    SCOPED_TRACE(body.substr(0, 30));
    log_->clear();
    int calls = 0;
    // Starts as an object, so an empty value afterwards can only have come from the callback.
    std::optional<Value> received = Value::object();
    connection->execute("http://h/a", std::nullopt, std::nullopt, "GET",
                        [&](const std::optional<Value>& dictionary, const std::optional<Error>&) {
                          ++calls;
                          received = dictionary;
                        });
    const auto ids = client_->pendingIds();
    ASSERT_EQ(ids.size(), 1u);
    client_->answer(ids[0], platform::HttpResponse{200, "application/json", {}, body});
    drainMain();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(received);
    EXPECT_TRUE(log_->contains("JSON"));
    EXPECT_FALSE(log_->contains(secret));
  }
}

// Without a network, a request goes out only when every publisher service is on a loopback host
// (the other services' addresses do not count); that answer follows each change of the addresses.
TEST_F(ConnectionUnitTest, WithoutNetworkOnlyRequestsToLocalPublisherServicesGoOut) {
  // Removes the override from SetUp(), which would otherwise hide what the probe below reports.
  platform::setReachabilityOverride(std::nullopt);
  platform::setInterfaceProbe([]() -> std::optional<bool> { return false; });
  platform::startReachabilityProbe();
  // Pointers to members let the loops below change one address at a time by the same code.
  constexpr std::string ServiceAddresses::*publisher[] = {
      &ServiceAddresses::accountDev,  &ServiceAddresses::accountProd, &ServiceAddresses::portalDev,
      &ServiceAddresses::portalProd,  &ServiceAddresses::geoip,       &ServiceAddresses::billingDev,
      &ServiceAddresses::billingProd, &ServiceAddresses::monitoring,  &ServiceAddresses::parameters,
      &ServiceAddresses::skins};
  ServiceAddresses local = ServiceAddresses::defaults();
  for (auto field : publisher) local.*field = "http://127.0.0.1:1/";
  auto connection = makeConnection();
  std::size_t sent = 0;
  // A refusal arrives before execute() returns, so it can be checked at once. The running total
  // shows that a refused request never reached the client: it grows only for those that go out.
  auto expectSent = [&](bool goesOut) {
    std::optional<Error> refusal;
    connection->execute("http://127.0.0.1:1/a", std::nullopt, std::nullopt, "GET",
                        [&](const std::optional<Value>&, const std::optional<Error>& error) { refusal = error; });
    if (goesOut) ++sent;
    EXPECT_EQ(client_->requests().size(), sent);
    ASSERT_EQ(refusal.has_value(), !goesOut);
    if (refusal) {
      EXPECT_EQ(refusal->code(), 9);
    }
  };

  setServiceAddresses(local);
  expectSent(true);
  for (auto field : publisher) {
    ServiceAddresses oneRemote = local;
    oneRemote.*field = "https://service.tarvo.games/";
    setServiceAddresses(oneRemote);
    expectSent(false);
    setServiceAddresses(local);
    expectSent(true);
  }
  setServiceAddresses(std::nullopt);  // the defaults again: remote hosts
  expectSent(false);
  platform::setInterfaceProbe(nullptr);
}

}  // namespace
}  // namespace zorvan
