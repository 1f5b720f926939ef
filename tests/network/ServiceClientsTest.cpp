/*
 * Checks the requests that the four service clients build, and what they send when run against the
 * fixture's emulator. The first test executes a table of requests one at a time and compares the
 * method, target, body and authorization header that arrived, then the kind of model that came
 * back. The other tests only build requests and look at their address or parameters. The clients
 * share the fake configurations with the fixture, so a test changes a setting there and builds a
 * new request to see its effect.
 */
#include <gtest/gtest.h>

#include <zorvan/ZorvanModelAccount.h>
#include <zorvan/ZorvanModelEmpty.h>
#include <zorvan/ZorvanModelFlashToken.h>
#include <zorvan/ZorvanModelLocale.h>
#include <zorvan/ZorvanModelPurchase.h>
#include <zorvan/ZorvanModelSocialFriends.h>
#include <zorvan/ZorvanModelToken.h>
#include <zorvan/ZorvanModelTransaction.h>
#include <zorvan/ZorvanModelXsollaPurchase.h>

#include "network/ConfigFakes.h"
#include "network/api/ZorvanApi.h"
#include "platform/text/Base64.h"
#include "support/EmulatorFixture.h"
#include "support/TempDirectory.h"

namespace zorvan {
namespace {

using emulator::Json;

class ServiceClientsTest : public testing::EmulatorFixture {
 protected:
  // The base set-up runs first because the clients are given its connection. The clients and the
  // fixture hold the same fakes, which lets a test change them after this point.
  void SetUp() override {
    EmulatorFixture::SetUp();
    config_ = std::make_shared<testing::FakeConfig>();
    jsonConfig_ = std::make_shared<testing::FakeJsonConfig>();
    auth_ = std::make_shared<ZorvanApiAuth>(config_, connection_);
    data_ = std::make_shared<ZorvanApiData>(config_, connection_);
    billing_ = std::make_shared<ZorvanApiBilling>(connection_, config_, jsonConfig_);
    analytics_ = std::make_shared<ZorvanApiAnalytics>(connection_);
  }

  std::shared_ptr<testing::FakeConfig> config_;
  std::shared_ptr<testing::FakeJsonConfig> jsonConfig_;
  std::shared_ptr<ZorvanApiAuth> auth_;
  std::shared_ptr<ZorvanApiData> data_;
  std::shared_ptr<ZorvanApiBilling> billing_;
  std::shared_ptr<ZorvanApiAnalytics> analytics_;
};

// A null model gives false too, because casting a null pointer yields null; a request that
// delivered no model therefore fails the check instead of crashing.
template <class M>
bool is(const std::shared_ptr<ZorvanModel>& model) {
  return dynamic_cast<M*>(model.get()) != nullptr;
}

// The order of the rows matters. They share one emulator and one guest session, so the deletion of
// that account comes after the rows that need the session, and the sign-out that follows it uses
// the second guest.
TEST_F(ServiceClientsTest, EachRequestReachesItsEndpointAndFillsItsModel) {
  // Fixes the event time, which the event row expects as the text "1700000000.0".
  clock_->setSecondsSince1970(1'700'000'000.0);
  const std::string session = emulator_.account().signInGuest("DEV-1");
  const ZorvanToken token(session, 0, 0);
  const std::string other = emulator_.account().signInGuest("DEV-2");
  // Confirmations carry receipts the emulator's store signed.
  const std::string receipt1 = platform::base64Encode(emulator_.store().purchase("com.tarvo.game", "gems_100"));
  // Restoring uses a purchase of its own, so that row does not depend on what the confirmation did
  // with the first receipt.
  const std::string receipt2 = platform::base64Encode(emulator_.store().purchase("com.tarvo.game", "gems_100"));
  // Must outlive the loop: the log upload reads its file from here only when its row is run.
  const testing::TempDirectory directory;
  const std::string logFile = directory.write("log.txt", "captured log");

  struct Case {
    const char* name;
    // Called inside the loop, so the request is made when its row runs and not while the table is
    // being filled.
    std::function<std::shared_ptr<ZorvanRequestProtocol>()> build;
    std::string method;
    // For GET the parameters go into the target in key order, each closed by an ampersand, and the
    // question mark stays even when there are none, as in "/geoip?". Friends that are not given
    // are sent as "-", which makes the id list ["-"] and, encoded, %5B%22-%22%5D.
    std::string target;
    std::optional<Json> body;
    // Present only for the account requests made with a session; the web-store order carries its
    // session in the address instead.
    std::optional<std::string> authorization;
    std::function<bool(const std::shared_ptr<ZorvanModel>&)> model;  // none: an upload
  } cases[] = {
      {"guest sign-in", [&] { return auth_->signIn("client-1", "DEV-1"); }, "POST", "/account/api/auth/signin",
       Json{{"device_id", "DEV-1"}, {"client_id", "client-1"}, {"grant_type", "device"}}, std::nullopt,
       is<ZorvanModelToken>},
      {"account", [&] { return auth_->getAccount(token); }, "GET", "/account/api/auth/user_game?", std::nullopt,
       "Bearer " + session, is<ZorvanModelAccount>},
      {"one-time web token", [&] { return auth_->flashToken(session); }, "POST", "/account/api/auth/mobile_flash",
       std::nullopt, "Bearer " + session, is<ZorvanModelFlashToken>},
      {"log upload", [&] { return auth_->mobileLog(logFile, token); }, "POST", "/account/api/mobile_log", std::nullopt,
       "Bearer " + session, nullptr},
      {"progress deletion", [&] { return auth_->deleteProgresses(token); }, "DELETE",
       "/account/api/auth/user_game/unbind", std::nullopt, "Bearer " + session, is<ZorvanModelEmpty>},
      {"geo-IP", [&] { return data_->geoip(); }, "GET", "/geoip?", std::nullopt, std::nullopt, is<ZorvanModelLocale>},
      {"friends, nothing given", [&] { return data_->socialFriends(std::nullopt, std::nullopt, std::nullopt, std::nullopt); },
       "GET", "/portal/users/social-friends/?access_token=-&game_id=-&ids=%5B%22-%22%5D&platform=-&", std::nullopt,
       std::nullopt, is<ZorvanModelSocialFriends>},
      {"purchase confirmation",
       [&] { return billing_->submitPurchase("gems_100", "com.tarvo.game", receipt1, Value{{"user_id", "5"}}); },
       "POST", "/billing/transactions",
       Json{{"productId", "gems_100"}, {"packageName", "com.tarvo.game"}, {"token", receipt1}, {"is_test", false},
            {"user_id", "5"}},
       std::nullopt, is<ZorvanModelTransaction>},
      {"transaction lookup", [&] { return billing_->checkPurchase(70001, "receipt-1"); }, "GET",
       "/billing/transactions/70001?is_test=false&token=receipt-1&transactionId=70001&", std::nullopt, std::nullopt,
       is<ZorvanModelPurchase>},
      {"restore", [&] { return billing_->restorePurchase(receipt2, 42, "com.tarvo.game", "gems_100"); }, "POST",
       "/billing/transactions/restore",
       Json{{"token", receipt2}, {"user_id", "42"}, {"packageName", "com.tarvo.game"}, {"productId", "gems_100"}},
       std::nullopt, is<ZorvanModelTransaction>},
      {"web-store order", [&] { return billing_->internalOrder("gems_100", "com.tarvo.game", 3, 42, session); }, "POST",
       "/billing/internal_order?access_token=" + session,
       Json{{"productId", "gems_100"}, {"packageName", "com.tarvo.game"}, {"serverId", 3}, {"gameId", 42},
            {"locale", "en"}, {"source", "xsolla"}},
       std::nullopt, is<ZorvanModelXsollaPurchase>},
      {"event", [&] { return analytics_->track("proj", "DEV-1", "level_up", "adj-1", Value{{"from", "sdk"}}); }, "POST",
       "/monitoring/events",
       Json{{"type", "events"}, {"event_type", "level_up"}, {"event_time", "1700000000.0"}, {"device_id", "DEV-1"},
            {"project_id", "proj"}, {"adjust_id", "adj-1"}, {"from", "sdk"}},
       std::nullopt, is<ZorvanModelEmpty>},
      {"account deletion", [&] { return auth_->deleteAccount("client-1", token); }, "DELETE",
       "/account/api/auth/user_game", Json{{"client_id", "client-1"}}, "Bearer " + session, is<ZorvanModelEmpty>},
      {"sign-out", [&] { return auth_->logout(ZorvanToken(other, 0, 0)); }, "DELETE", "/account/api/auth/logout",
       std::nullopt, "Bearer " + other, is<ZorvanModelEmpty>},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Forgets the earlier rows' requests, as well as any the set-up made, so that the first entry
    // below belongs to this row.
    emulator_.clearRequests();
    auto request = c.build();
    bool done = false;
    std::optional<Error> error;
    std::shared_ptr<ZorvanModel> model;
    // An empty function tests false; that is how the log upload, which delivers no model, is told
    // apart.
    if (c.model) {
      request->execute([&](const std::shared_ptr<ZorvanModel>& m, const std::optional<Error>& e) {
        done = true;
        model = m;
        error = e;
      });
    } else {
      request->upload([&](const std::optional<Error>& e) {
        done = true;
        error = e;
      });
    }
    ASSERT_TRUE(waitFor(done));
    // The message after the stream operator is evaluated only on failure, when there is an error
    // to dereference.
    EXPECT_FALSE(error) << error->localizedDescription();
    if (c.model) {
      EXPECT_TRUE(c.model(model));
      auto concrete = std::dynamic_pointer_cast<ZorvanRequest>(request);
      ASSERT_TRUE(concrete);
      EXPECT_NE(concrete->parsedCompletely(), false);
    }
    auto received = emulator_.requests();
    // Exactly one request must arrive: a repeated or additional one fails here, and an empty list
    // stops the test before it is indexed.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, c.method);
    EXPECT_EQ(received[0].target, c.target);
    EXPECT_EQ(received[0].json(), c.body);
    EXPECT_EQ(received[0].header("Authorization"), c.authorization);
  }
}

// The same client objects build both requests, so a client that kept its address from construction
// would fail the second check. Geo-IP and monitoring have a single address for both modes.
TEST_F(ServiceClientsTest, DevelopmentModeIsReadAtEachRequest) {
  // Gives the address without the query that GET adds when sent, so the account row has no
  // question mark here. Nothing in this test is executed.
  auto address = [](const std::shared_ptr<ZorvanRequestProtocol>& r) {
    return std::dynamic_pointer_cast<ZorvanRequest>(r)->address();
  };
  const ZorvanToken token("t", 0, 0);
  struct Case {
    const char* name;
    std::function<std::shared_ptr<ZorvanRequestProtocol>()> build;
    std::string production;
    std::string development;
  } cases[] = {
      {"account", [&] { return auth_->getAccount(token); }, "/account/api/auth/user_game",
       "/account-dev/api/auth/user_game"},
      {"portal", [&] { return data_->socialFriends(token, "vk", "c", std::nullopt); }, "/portal/users/social-friends/",
       "/portal-dev/users/social-friends/"},
      {"billing", [&] { return billing_->submitPurchase("p", "k", "r", Value::object()); }, "/billing/transactions",
       "/billing-dev/transactions"},
      {"geo-IP", [&] { return data_->geoip(); }, "/geoip", "/geoip"},
      {"monitoring", [&] { return analytics_->track(std::nullopt, std::nullopt, "e", std::nullopt, Value::object()); },
       "/monitoring/events", "/monitoring/events"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    config_->devMode = false;
    EXPECT_EQ(address(c.build()), emulator_.baseUrl() + c.production);
    config_->devMode = true;
    EXPECT_EQ(address(c.build()), emulator_.baseUrl() + c.development);
  }
}

TEST_F(ServiceClientsTest, BillingParametersFollowTheTestFlagAndTheProperties) {
  // Returns a copy, so indexing it with a key that is not there cannot change the request.
  auto parameters = [](const std::shared_ptr<ZorvanRequestProtocol>& r) {
    return *std::dynamic_pointer_cast<ZorvanRequest>(r)->parameters();
  };
  // The test flag is only a default: in the third row the flag is false and the property is_test
  // true, and true is sent. Other properties such as level are added to the body, while the
  // purchase's own keys hold against them.
  struct Case {
    Value flag;  // ZorvanBillingTest, or null for none
    Value properties;
    Value token;
    Value isTest;
  } cases[] = {
      {nullptr, Value::object(), "receipt", false},
      {true, Value::object(), "receipt", true},
      {false, Value{{"is_test", true}}, "receipt", true},
      // The receipt, the product and the package are the purchase's own: properties never replace them.
      {true, Value{{"token", "from-properties"}, {"productId", "other"}, {"packageName", "x"}, {"level", 3}}, "receipt",
       true},
      {nullptr, Value::array({1}), "receipt", false},  // not a dictionary: ignored
  };
  for (const auto& c : cases) {
    // A null flag leaves the key out entirely, which is a different case from a flag set to false.
    jsonConfig_->values = c.flag.is_null() ? Value::object() : Value{{"ZorvanBillingTest", c.flag}};
    auto p = parameters(billing_->submitPurchase("p", "k", "receipt", c.properties));
    EXPECT_EQ(p["token"], c.token);
    EXPECT_EQ(p["is_test"], c.isTest);
    EXPECT_EQ(p["productId"], "p");
    EXPECT_EQ(p["packageName"], "k");
    if (c.properties.contains("level")) {
      EXPECT_EQ(p["level"], 3);
    }
    // A restore does not carry the test flag, whatever the configuration says, and sends the user
    // id as text: -9 becomes "-9".
    EXPECT_FALSE(parameters(billing_->restorePurchase("r", -9, "k", "p")).contains("is_test"));
    EXPECT_EQ(parameters(billing_->restorePurchase("r", -9, "k", "p"))["user_id"], "-9");
  }
  // A token cannot add query items to the order's address.
  auto order = std::dynamic_pointer_cast<ZorvanRequest>(billing_->internalOrder("p", "k", 1, 2, "a&b=c#d"));
  // The ampersand becomes %26, the equals sign %3D and the hash %23. Left as they are, the first
  // would start a new query item and the last would cut the query off as a fragment.
  EXPECT_EQ(order->address(), emulator_.baseUrl() + "/billing/internal_order?access_token=a%26b%3Dc%23d");
}

// The property type replaces the default "events", which is the opposite of how billing treats its
// own keys. The project, device and adjust ids were not given, so their keys are absent rather
// than null.
TEST_F(ServiceClientsTest, EventBodyLetPropertiesWinAndLeavesOutWhatIsMissing) {
  // A quarter is exact in binary, so the expected text does not depend on rounding.
  clock_->setSecondsSince1970(1'700'000'000.25);
  auto request = std::dynamic_pointer_cast<ZorvanRequest>(
      analytics_->track(std::nullopt, std::nullopt, "sdk_online", std::nullopt, Value{{"type", "custom"}, {"x", 1}}));
  EXPECT_EQ(*request->parameters(),
            (Value{{"type", "custom"}, {"event_type", "sdk_online"}, {"event_time", "1700000000.25"}, {"x", 1}}));

  // Whole seconds keep one decimal, so 0 is written "0.0", and a fraction is written without
  // padding zeros or an exponent: 1700000000.123456 keeps its six digits.
  struct Case {
    double seconds;
    std::string text;
  } times[] = {{1'700'000'000.0, "1700000000.0"}, {0.0, "0.0"}, {0.1, "0.1"}, {1'700'000'000.123456, "1700000000.123456"}};
  for (const auto& t : times) EXPECT_EQ(ZorvanApiAnalytics::eventTimeText(t.seconds), t.text);
}

}  // namespace
}  // namespace zorvan
