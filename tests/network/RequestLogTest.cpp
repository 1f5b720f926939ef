/*
 * Checks what the request log may show: how an address and its parameters become one line, and
 * that session tokens, receipts and passwords stay out of it. The first test drives the line
 * builder alone with a table of addresses. The integration tests send requests to the fixture's
 * emulator, wait for the callbacks and then search the captured lines in log_ for the values that
 * were sent. Reading the log before the callbacks have run could miss lines still to be written.
 */
#include <gtest/gtest.h>

#include "network/ConfigFakes.h"
#include "core/logging/ZorvanLogger.h"
#include "network/api/ZorvanApi.h"
#include "network/connection/RequestLogLine.h"
#include "support/EmulatorFixture.h"

namespace zorvan {
namespace {

// A secret keeps its key and loses its value, so a reader still sees that it was sent. Keys match
// whatever their case and even when percent-encoded, as TOKEN and access%5Ftoken show. The builder
// adds a question mark after the address even with no parameters, then writes the parameters in
// key order, each closed by an ampersand. Nested values are emptied at depth before the whole is
// written as encoded JSON.
TEST(RequestLogLineTest, SecretsAreLeftOutWhereverTheyStand) {
  struct Case {
    std::string address;
    std::optional<Value> parameters;
    std::string line;
  } cases[] = {
      {"https://b/internal_order?access_token=s3cr3t", std::nullopt, "HTTP request https://b/internal_order?access_token=?"},
      {"https://b/x?a=1&TOKEN=s&b=2#frag", std::nullopt, "HTTP request https://b/x?a=1&TOKEN=&b=2#frag?"},
      {"https://b/x?access%5Ftoken=s", std::nullopt, "HTTP request https://b/x?access%5Ftoken=?"},
      {"https://b/x", Value{{"token", "prov"}, {"grant_type", "social"}}, "HTTP request https://b/x?grant_type=social&token=&"},
      {"https://b/x",
       Value{{"purchase_token", "p"}, {"session_secret_key", "k"}, {"client_secret", "c"}, {"secret", "s"},
             {"Password", "pw"}, {"receipt", {{"data", "r"}}}, {"user", "bob"}},
       "HTTP request https://b/x?Password=&client_secret=&purchase_token=&receipt=&secret=&session_secret_key=&user=bob&"},
      {"https://b/x", Value{{"props", {{"nested", {{"access_token", "deep"}}}, {"list", {{{"password", "x"}}}}}}},
       "HTTP request https://b/x?props=%7B%22list%22%3A%5B%7B%22password%22%3A%22%22%7D%5D%2C%22nested%22%3A%7B%22"
       "access_token%22%3A%22%22%7D%7D&"},
  };
  for (const auto& c : cases) EXPECT_EQ(requestLogLine(c.address, c.parameters), c.line);
}

class RequestLogIntegrationTest : public testing::EmulatorFixture {};

TEST_F(RequestLogIntegrationTest, NoLoggedLineCarriesATokenReceiptOrSecret) {
  auto config = std::make_shared<testing::FakeConfig>();
  auto jsonConfig = std::make_shared<testing::FakeJsonConfig>();
  ZorvanApiAuth auth(config, connection_);
  ZorvanApiBilling billing(connection_, config, jsonConfig);
  ZorvanApiAnalytics analytics(connection_);
  const std::string session = emulator_.account().signInGuest("DEV-1");
  const ZorvanToken token(session, 0, 0);

  // The secrets travel by several routes: the session as a bearer token and in the order's query,
  // receipts as arguments and as a property, the others as event properties or sign-in parameters.
  std::vector<std::shared_ptr<ZorvanRequestProtocol>> requests = {
      auth.getAccount(token),
      auth.flashToken(session),
      billing.submitPurchase("gems", "com.game", "RECEIPT-DATA",
                             Value{{"receipt", "RECEIPT-COPY"}, {"password", "PASSWORD-1"}, {"client_secret", "CS-1"}}),
      billing.restorePurchase("RECEIPT-RESTORE", 1, "com.game", "gems"),
      billing.internalOrder("gems", "com.game", 1, 2, session),
      billing.checkPurchase(70001, "RECEIPT-CHECK"),
      analytics.track("proj", "DEV-1", "sdk_event", std::nullopt,
                      Value{{"secret", "SECRET-1"}, {"session_secret_key", "SSK-1"}, {"purchase_token", "PT-1"}}),
      std::make_shared<ZorvanRequest>(nullptr, connection_, auth.url() + "auth/signin",
                                      Value{{"grant_type", "social"}, {"token", "PROVIDER-TOKEN"}}, "POST", std::nullopt),
  };
  // Failed answers count as well as good ones, since what matters here is what was logged and not
  // whether the service accepted the request.
  int done = 0;
  for (auto& r : requests) r->execute([&](const std::shared_ptr<ZorvanModel>&, const std::optional<Error>&) { ++done; });
  ASSERT_TRUE(runUntil([&] { return done == static_cast<int>(requests.size()); }));

  const auto lines = log_->lines();
  int requestLines = 0;
  for (const auto& line : lines) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (line.rfind("Zorvan HTTP request ", 0) == 0) ++requestLines;
    // RECEIPT covers the four receipt values at once, and the upper-case PASSWORD matches the
    // value but not the key.
    for (const std::string& secret : {session, std::string("RECEIPT"), std::string("PASSWORD"), std::string("CS-1"),
                                     std::string("SECRET-1"), std::string("SSK-1"), std::string("PT-1"),
                                     std::string("PROVIDER-TOKEN")}) {
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
  }
  // One line for each request; without this count an empty log would pass the search above.
  EXPECT_EQ(requestLines, static_cast<int>(requests.size()));
  EXPECT_TRUE(log_->contains("internal_order?access_token=?"));
  EXPECT_TRUE(log_->contains("grant_type=social&token=&"));
}

// A service that echoes what it refused: the request's own token and provider token, a secret it
// writes as key=value, a JSON body it quotes and the user information of an address never reach
// the log, however the message puts them.
TEST_F(RequestLogIntegrationTest, AServerMessageEchoingSecretsIsMaskedInTheLog) {
  const std::string session = "SESSION-ABCDEF-123";
  const std::string path = "/account/api/echo";
  // The message repeats the session and the provider token without any key beside them, so they
  // can be recognised only by comparison with what this request sent.
  emulator_.setFault(path, emulator::Fault::error(401, 401,
                                                  "token " + session + " refused; PROVIDER-XYZ-987 unknown; "
                                                  "session_secret_key=SSK-55, body {\"password\":\"PW-66\"}"));
  bool done = false;
  std::optional<Error> error;
  const std::string address = emulator_.baseUrl() + path;
  connection_->execute(address, session, Value{{"token", "PROVIDER-XYZ-987"}, {"grant_type", "social"}}, "POST",
                       [&](const std::optional<Value>&, const std::optional<Error>& e) {
                         error = e;
                         done = true;
                       });
  ASSERT_TRUE(waitFor(done));
  ASSERT_TRUE(error);
  ZorvanLogger().verbose("HTTP request " + address.substr(0, 7) + "user:pw-77@" + address.substr(7));
  const auto lines = log_->lines();
  // Shows that the message was logged at all: the request's own values turn into asterisks, while
  // a key=value secret just loses its value.
  ASSERT_TRUE(log_->contains("description-token *** refused; *** unknown; session_secret_key=, body"));
  for (const auto& line : lines) {
    for (const char* secret : {"SESSION-ABCDEF-123", "PROVIDER-XYZ-987", "SSK-55", "PW-66", "pw-77"}) {
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace zorvan
