/*
 * Checks the emulator's account, billing, store, parameter, monitoring, pay station and VK
 * services over HTTP and against the state they record. Most requests go through the fixture's
 * connection and come back as an Answer with the dictionary and the error; the page and form tests
 * use the HTTP client directly, to see raw statuses and redirects. The expectations then compare
 * the reply with what the service objects in emulator_ hold, such as credits, purchases or events.
 * Within a test the steps build on one another: tokens, transactions and orders made early are
 * used later, so their order matters.
 */
#include <gtest/gtest.h>

#include <future>

#include "core/settings/ServiceAddresses.h"
#include "platform/text/Base64.h"
#include "support/EmulatorFixture.h"
#include "support/web/BrowserVisit.h"
#include "platform/signin/OAuthSecrets.h"
#include "platform/signin/RedirectParameters.h"
#include "support/web/BrowserVisit.h"

namespace zorvan {
namespace {

using emulator::Fault;

// One reply as the connection's callback reports it. The accessors return a fallback when a value
// is missing, so an expectation on a failed call shows a wrong value rather than ending the test
// with an exception.
struct Answer {
  std::optional<Value> dictionary;
  std::optional<Error> error;
  // 0 means no error, which lets the tables below list successes and failures in one column.
  std::int64_t code() const { return error ? error->code() : 0; }
  // The HTTP status of a failed answer, which the connection keeps with the error.
  std::int64_t status() const {
    if (!error || !error->userInfo().contains(kHttpStatusCodeKey)) return 0;
    return error->userInfo()[kHttpStatusCodeKey].get<std::int64_t>();
  }
  std::string text(const char* key) const {
    return dictionary && dictionary->contains(key) && (*dictionary)[key].is_string() ? (*dictionary)[key].get<std::string>()
                                                                                      : "";
  }
  // -1 marks a missing or non-integer value; it has to differ from 0, because a guest's portal_id
  // is 0.
  std::int64_t number(const char* key) const {
    return dictionary && dictionary->contains(key) && (*dictionary)[key].is_number_integer()
               ? (*dictionary)[key].get<std::int64_t>()
               : -1;
  }
};

class EmulatorTest : public testing::EmulatorFixture {
 protected:
  // Sends one request and waits for its callback, so the calls of a test run one after another.
  // `path` brings its own leading slash.
  Answer call(const std::string& method, const std::string& path, const std::optional<std::string>& token = std::nullopt,
              const std::optional<Value>& parameters = std::nullopt) {
    Answer answer;
    bool done = false;
    connection_->execute(emulator_.baseUrl() + path, token, parameters, method,
                         [&](const std::optional<Value>& d, const std::optional<Error>& e) {
                           answer = {d, e};
                           done = true;
                         });
    EXPECT_TRUE(waitFor(done)) << path;
    return answer;
  }
  // `path` lets the same sign-in go to the development address; the device id decides which guest
  // is found.
  Answer guest(const std::string& device, const std::string& path = "/account/api/auth/signin") {
    return call("POST", path, std::nullopt, Value{{"grant_type", "device"}, {"client_id", "c"}, {"device_id", device}});
  }
  // The default device is the one the guest sign-ins start with, so with `binding` set the
  // provider's account is tied to D-1's guest.
  Answer social(const std::string& providerToken, bool binding, const std::string& device = "D-1") {
    return call("POST", "/account/api/auth/signin", std::nullopt,
                Value{{"grant_type", "social"}, {"client_id", "c"}, {"device_id", device}, {"provider", "odnoklassniki"},
                      {"token", providerToken}, {"is_binding", binding}, {"device_name", "iPhone / 17.4"}});
  }
};

TEST_F(EmulatorTest, SettingsPointEveryServiceAtTheEmulator) {
  const auto settings = emulator_.settingsJson();
  const auto addresses = ServiceAddresses::fromJson(settings);
  const std::string base = emulator_.baseUrl();
  for (const auto& address : {addresses.accountDev, addresses.accountProd, addresses.portalDev, addresses.portalProd,
                              addresses.geoip, addresses.billingDev, addresses.billingProd, addresses.monitoring,
                              addresses.parameters, addresses.skins, addresses.payStation}) {
    // rfind() with start position 0 can match at the front alone, so a result of 0 means the
    // address begins with the base and its slash.
    EXPECT_EQ(address.rfind(base + "/", 0), 0u) << address;
  }
  EXPECT_EQ(addresses.accountProd, base + "/account/api/");
  EXPECT_EQ(addresses.geoip, base + "/geoip");
}

TEST_F(EmulatorTest, AccountServiceKeepsGuestsTokensAndDeletions) {
  auto first = guest("D-1");
  // The development address leads to the same accounts: this sign-in gets a token of its own, yet
  // below it shows the same user_game_id.
  auto again = guest("D-1", "/account-dev/api/auth/signin");
  ASSERT_FALSE(first.error);
  EXPECT_EQ(first.number("expires_in"), 3600);
  EXPECT_NE(first.text("access_token"), again.text("access_token"));
  const std::string token = first.text("access_token");

  auto account = call("GET", "/account/api/auth/user_game", token);
  EXPECT_EQ(account.number("portal_id"), 0);
  const auto userGameId = account.number("user_game_id");
  EXPECT_EQ(call("GET", "/account-dev/api/auth/user_game", again.text("access_token")).number("user_game_id"), userGameId);

  // The lambdas run in the loop below, in table order, and later rows rely on earlier ones: the
  // sign-out ends the token of `again` while the deletion still needs `token`, and deleting the
  // progress must leave the account usable for the rows after it.
  struct Case {
    const char* name;
    std::function<Answer()> run;
    std::int64_t code;
  } cases[] = {
      {"no token", [&] { return call("GET", "/account/api/auth/user_game"); }, 12},
      {"unknown token", [&] { return call("GET", "/account/api/auth/user_game", "nope"); }, 12},
      {"flash token", [&] { return call("POST", "/account/api/auth/mobile_flash", token); }, 0},
      {"flash token without token", [&] { return call("POST", "/account/api/auth/mobile_flash"); }, 12},
      {"progress deletion", [&] { return call("DELETE", "/account/api/auth/user_game/unbind", token); }, 0},
      {"guest without device id", [&] { return guest(""); }, 400},
      {"deletion without client id", [&] { return call("DELETE", "/account/api/auth/user_game", token); }, 400},
      {"sign-out", [&] { return call("DELETE", "/account/api/auth/logout", again.text("access_token")); }, 0},
      {"token after sign-out", [&] { return call("GET", "/account/api/auth/user_game", again.text("access_token")); }, 12},
      {"deletion", [&] { return call("DELETE", "/account/api/auth/user_game", token, Value{{"client_id", "c"}}); }, 0},
      {"token after deletion", [&] { return call("GET", "/account/api/auth/user_game", token); }, 12},
  };
  for (const auto& c : cases) EXPECT_EQ(c.run().code(), c.code) << c.name;
  // The deleted account's record can still be read here. Its single reset comes from the "progress
  // deletion" row.
  EXPECT_EQ(emulator_.account().account(userGameId)->progressResets, 1);

  // The device starts over with a new guest.
  auto fresh = call("GET", "/account/api/auth/user_game", guest("D-1").text("access_token"));
  EXPECT_NE(fresh.number("user_game_id"), userGameId);
}

TEST_F(EmulatorTest, SocialSignInBindsTheGuestOnce) {
  const auto guestId = call("GET", "/account/api/auth/user_game", guest("D-1").text("access_token")).number("user_game_id");
  // Only a token the emulator's provider issued is taken.
  EXPECT_EQ(social("made-up", true).code(), 12);
  const std::string providerToken = emulator_.ok().grantToken();
  // social() falls back to device D-1, whose guest takes on the social account: user_game_id stays
  // and portal_id is no longer 0.
  auto bound = social(providerToken, true);
  auto account = call("GET", "/account/api/auth/user_game", bound.text("access_token"));
  EXPECT_EQ(account.number("user_game_id"), guestId);
  EXPECT_NE(account.number("portal_id"), 0);

  // Signing in with the same provider token again finds the same account.
  auto again = call("GET", "/account/api/auth/user_game", social(providerToken, false, "D-9").text("access_token"));
  // Device D-9 has no guest here and nothing is to be bound, so the account is found by the
  // provider token alone.
  EXPECT_EQ(again.number("user_game_id"), guestId);

  // Another device's guest cannot take a social account that is bound already.
  guest("D-2");
  EXPECT_EQ(social(providerToken, true, "D-2").code(), 2022790);

  emulator_.account().setBanned(guestId, true);
  EXPECT_EQ(social(providerToken, false).code(), 20840);
}

TEST_F(EmulatorTest, BillingCreditsStorePurchasesOfSignedReceiptsAndChecksTheOrdersToken) {
  auto& store = emulator_.store();
  store.purchase("com.game", "gems");
  // The receipt is taken from the second purchase, so it lists both, and one receipt serves the
  // confirmation of either.
  const std::string receipt = platform::base64Encode(store.purchase("com.game", "gems"));
  // A copy, so the two entries and their indices stay as they are when the store sells more
  // further down.
  const auto purchases = store.purchases();
  auto confirmation = [&](const std::string& storeTransaction) {
    return Value{{"productId", "gems"}, {"packageName", "com.game"}, {"token", receipt}, {"is_test", true},
                 {"store_transaction_id", storeTransaction}};
  };

  // A confirmation credits the purchase it names, once; a repeat (its answer was lost) gets the
  // same answer again and credits nothing.
  auto first = call("POST", "/billing/transactions", std::nullopt, confirmation(purchases[0].transactionId));
  auto second = call("POST", "/billing-dev/transactions", std::nullopt, confirmation(purchases[1].transactionId));
  auto repeat = call("POST", "/billing/transactions", std::nullopt, confirmation(purchases[0].transactionId));
  EXPECT_NE(first.number("transaction_id"), second.number("transaction_id"));
  EXPECT_EQ(repeat.number("transaction_id"), first.number("transaction_id"));
  EXPECT_EQ(emulator_.billing().credits(purchases[0].transactionId), 1);
  EXPECT_EQ(emulator_.billing().credits(purchases[1].transactionId), 1);
  EXPECT_EQ(emulator_.billing().transactions().front().repeats, 1);
  // A purchase the receipt does not list is refused.
  EXPECT_EQ(call("POST", "/billing/transactions", std::nullopt, confirmation("1999999999")).code(), 21004);

  // A restore names no store transaction: with every purchase of the product in the receipt
  // credited it repeats the newest one's answer; a purchase nothing credited is credited once.
  const Value restore{{"productId", "gems"}, {"packageName", "com.game"}, {"token", receipt}, {"user_id", "42"}};
  EXPECT_EQ(call("POST", "/billing/transactions/restore", std::nullopt, restore).number("transaction_id"),
            second.number("transaction_id"));
  Value restoreLater = restore;
  // The new receipt lists three purchases, two of them credited, so this restore credits the
  // third; the same restore sent again finds nothing open and repeats that answer.
  restoreLater["token"] = platform::base64Encode(store.purchase("com.game", "gems"));
  const auto restored = call("POST", "/billing/transactions/restore", std::nullopt, restoreLater).number("transaction_id");
  EXPECT_EQ(call("POST", "/billing/transactions/restore", std::nullopt, restoreLater).number("transaction_id"), restored);
  for (const auto& p : store.purchases()) EXPECT_EQ(emulator_.billing().credits(p.transactionId), 1);
  // Two confirmations and one restore: 2 + 1 = 3. The repeats and the refused confirmation added
  // no transaction.
  EXPECT_EQ(emulator_.billing().transactions().size(), 3u);
  EXPECT_TRUE(emulator_.billing().transactions().back().restored);
  EXPECT_EQ(call("GET", "/billing/transactions/" + std::to_string(first.number("transaction_id"))).text("token"), receipt);
  EXPECT_EQ(call("GET", "/billing/transactions/5").code(), 404);

  // Receipts the store did not sign, or signed for another package or product, are refused.
  std::string altered = store.receiptFile("com.game").value();
  // The searched text is 11 characters long, so +12 hits the second character of the payload. The
  // file keeps its shape and length, but the signature no longer fits the content.
  altered.replace(altered.find("\"payload\":\"") + 12, 1, "X");
  // Each row breaks one thing and keeps the rest as a good request would have it, so its code
  // points at that one check.
  const struct {
    const char* name;
    Value body;
    std::int64_t code;
  } refusals[] = {
      {"no token", Value{{"productId", "gems"}, {"packageName", "com.game"}}, 400},
      {"not Base64", Value{{"productId", "gems"}, {"packageName", "com.game"}, {"token", "receipt-1"}}, 21002},
      {"altered", Value{{"productId", "gems"}, {"packageName", "com.game"}, {"token", platform::base64Encode(altered)}},
       21002},
      {"other package", Value{{"productId", "gems"}, {"packageName", "com.other"}, {"token", receipt}}, 21003},
      {"other product", Value{{"productId", "coins"}, {"packageName", "com.game"}, {"token", receipt}}, 21004},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.name);
    auto answer = call("POST", "/billing/transactions", std::nullopt, r.body);
    // The HTTP status is 400 throughout; the code in the error tells the reasons apart.
    EXPECT_EQ(answer.status(), 400);
    EXPECT_EQ(answer.code(), r.code);
  }

  const std::string session = emulator_.account().signInGuest("D-1");
  const Value order{{"productId", "gems"}, {"packageName", "com.game"}, {"serverId", 1}, {"gameId", 2}};
  EXPECT_FALSE(call("POST", "/billing/internal_order?access_token=" + session, std::nullopt, order).text("payment_token").empty());
  // The order's token travels in the query, and a forged one is turned down without recording an
  // order, hence the single order below.
  EXPECT_EQ(call("POST", "/billing/internal_order?access_token=forged", std::nullopt, order).code(), 12);
  EXPECT_EQ(emulator_.billing().orders().size(), 1u);
  EXPECT_TRUE(emulator_.billing().transactions().front().isTest);
}

TEST_F(EmulatorTest, TheStoreChargesAPaymentOnceAndKeepsItsPurchasesUntilTheDeviceFinishesThem) {
  auto& store = emulator_.store();
  store.setProducts({{"gems", "Gems", "0.99", "en_US", true}});
  // Pays under a chosen payment identifier, so a step can repeat one payment exactly or start
  // another.
  auto pay = [&](const std::string& paymentId) {
    return call("POST", "/store/payments", std::nullopt,
                Value{{"bundle_id", "com.game"}, {"product_id", "gems"}, {"quantity", 1}, {"payment_id", paymentId}});
  };
  // Asks for the open transactions and at the same time reports the ones in `finished` as done.
  auto books = [&](const Value& finished) {
    return call("POST", "/store/transactions", std::nullopt,
                Value{{"bundle_id", "com.game"}, {"finished_transaction_ids", finished}});
  };
  // Passes the receipt through the store's own verification, so a receipt that does not verify
  // counts as not listing the transaction.
  auto receiptLists = [&](const std::string& receiptFile, const std::string& transaction) {
    auto content = store.verify(platform::base64Encode(receiptFile));
    if (!content) return false;
    for (const auto& p : content->purchases) {
      if (p.transactionId == transaction) return true;
    }
    return false;
  };

  // A payment identifier is charged once; its repeat gets the same transaction.
  auto first = pay("P1");
  EXPECT_EQ(first.text("state"), "purchased");
  const std::string t1 = first.text("transaction_id");
  EXPECT_EQ(pay("P1").text("transaction_id"), t1);
  EXPECT_EQ(store.purchases().size(), 1u);
  EXPECT_TRUE(receiptLists(first.text("receipt"), t1));
  // A request without payment_id and quantity gets 400 and charges nothing, as the purchase count
  // of 1 further down shows.
  EXPECT_EQ(call("POST", "/store/payments", std::nullopt, Value{{"bundle_id", "com.game"}, {"product_id", "gems"}}).status(),
            400);
  // A failure is its answer for good: the same payment never turns into a charge later.
  store.setOutcome(emulator::StoreService::Outcome::cancelled);
  EXPECT_EQ(pay("P2").text("state"), "failed");
  // Payments would now succeed, so the second "failed" for P2 shows that its first answer was
  // kept.
  store.setOutcome(emulator::StoreService::Outcome::purchased);
  auto again = pay("P2");
  EXPECT_EQ(again.text("state"), "failed");
  EXPECT_EQ(store.purchases().size(), 1u);

  // The books hand out every purchase not finished, with the current receipt; a purchase made and
  // finished on another installation is not among them.
  store.purchase("com.game", "gems");
  auto open = books(Value::array());
  ASSERT_TRUE(open.dictionary);
  const Value& listed = (*open.dictionary)["transactions"];
  // The store holds two purchases here, t1 and the one made directly; just the one paid through
  // /store/payments is handed out.
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["transaction_id"], t1);
  EXPECT_EQ(listed[0]["payment_id"], "P1");
  EXPECT_TRUE(receiptLists(open.text("receipt"), t1));
  // Finished by its own call, or named in the books: gone from them.
  const std::string t3 = pay("P3").text("transaction_id");
  EXPECT_EQ(call("POST", "/store/finish", std::nullopt, Value{{"bundle_id", "com.game"}, {"transaction_ids", {t1}}}).code(),
            0);
  EXPECT_EQ((*books(Value::array()).dictionary)["transactions"].size(), 1u);
  // Naming t3 finishes it before the answer is put together, so it is missing from that same
  // answer already.
  EXPECT_TRUE((*books(Value::array({t3})).dictionary)["transactions"].empty());
  EXPECT_TRUE(store.unfinished("com.game").empty());
  EXPECT_EQ(books(Value::array({1})).status(), 400);
  EXPECT_EQ(call("POST", "/store/finish", std::nullopt, Value{{"bundle_id", "com.game"}}).status(), 400);

  // A lagging receipt leaves out the payment it answers; asked for on its own it is current.
  store.setReceiptLag(true);
  // The payment itself goes through and has a transaction id, so the lag affects the receipt in
  // the answer and not the charge.
  auto lagging = pay("P4");
  const std::string t4 = lagging.text("transaction_id");
  EXPECT_FALSE(receiptLists(lagging.text("receipt"), t4));
  auto current = call("GET", "/store/receipt", std::nullopt, Value{{"bundle_id", "com.game"}});
  EXPECT_TRUE(receiptLists(current.text("receipt"), t4));
}

TEST_F(EmulatorTest, SmallServicesAndFaults) {
  emulator_.geoip().setCountry("DE");
  emulator_.parameters().setParameterSet("MyGame", Value{{"ZorvanSkinName", "night"}});
  // The extra parentheses keep the macro from splitting the braces at their commas.
  EXPECT_EQ(call("GET", "/geoip").dictionary, (Value{{"data", "DE"}}));
  EXPECT_EQ(call("GET", "/params/api/get/MyGame_ios_params").dictionary, (Value{{"ZorvanSkinName", "night"}}));
  EXPECT_EQ(call("GET", "/params/api/get/Other_ios_params").code(), 404);
  EXPECT_EQ(call("GET", "/portal/users/social-friends/").dictionary, (Value{{"data", Value::array()}}));
  EXPECT_FALSE(call("POST", "/monitoring/events", std::nullopt, Value{{"event_type", "e"}}).error);
  EXPECT_EQ(emulator_.monitoring().events().size(), 1u);
  EXPECT_EQ(call("GET", "/unknown").code(), 404);

  // A fault for one answer, then the service again; a content-type fault keeps the service's body.
  auto once = Fault::error(503, 1, "busy");
  // One answer uses the fault up: the first request below gets code 1, the second the country
  // again.
  once.times = 1;
  emulator_.setFault("/geoip", once);
  EXPECT_EQ(call("GET", "/geoip").code(), 1);
  EXPECT_EQ(call("GET", "/geoip").dictionary, (Value{{"data", "DE"}}));
  emulator_.setFault("/geoip", Fault::wrongContentType("application/json"));
  EXPECT_EQ(call("GET", "/geoip").dictionary, std::nullopt);  // "DE" is no JSON
  emulator_.setFault("/monitoring/events", Fault::error(500, 2, "down"));
  EXPECT_EQ(call("POST", "/monitoring/events", std::nullopt, Value{{"event_type", "e"}}).code(), 2);
  EXPECT_EQ(emulator_.monitoring().events().size(), 1u);  // the service did not run
  // The service ran, and its answer was lost to the fault.
  emulator_.setFault("/monitoring/events", Fault::afterService(Fault::error(500, 2, "down")));
  EXPECT_EQ(call("POST", "/monitoring/events", std::nullopt, Value{{"event_type", "e"}}).code(), 2);
  EXPECT_EQ(emulator_.monitoring().events().size(), 2u);

  // Six plain calls, three more to /geoip and two more to /monitoring/events make 11.
  EXPECT_EQ(emulator_.requests().size(), 11u);  // every request is recorded, failures included
}

TEST_F(EmulatorTest, PayStationPageSendsThePlayerBackToTheBillingHostWithTheOutcome) {
  using Outcome = emulator::PayStationService::Outcome;
  const std::string session = emulator_.account().signInGuest("D-1");
  // Places a new order and returns its token. Each case visits the page with an order of its own,
  // which is what makes the foreign invoice numbers count up.
  auto order = [&] {
    return call("POST", "/billing/internal_order?access_token=" + session, std::nullopt,
                Value{{"productId", "gems"}, {"packageName", "com.game"}, {"serverId", 1}, {"gameId", 2}})
        .text("payment_token");
  };
  const std::string returnLink = emulator_.baseUrl() + "/payment_callback_success?user_id=1001&";
  // The foreign invoices run from 5001 and the invoice ids from 900000001. The closed page still
  // names its order, but with an empty invoice_id and no status.
  const struct {
    const char* name;
    Outcome outcome;
    bool capitalised;
    std::string query;  // after user_id; the invoice ids count up from the first payment
  } cases[] = {
      {"paid", Outcome::done, false, "foreigninvoice=5001&invoice_id=900000001&status=done"},
      {"troubled", Outcome::troubled, true, "foreignInvoice=5002&invoice_id=900000002&status=troubled"},
      {"page closed", Outcome::closed, false, "foreigninvoice=5003&invoice_id="},
  };
  auto& payStation = emulator_.payStation();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    payStation.setOutcome(c.outcome);
    payStation.setCapitalisedInvoiceKey(c.capitalised);
    const std::string token = order();
    // The visit does not follow the redirect, which is why status 302 and the Location header can
    // be checked.
    auto page = testing::visitPage(*client_, serviceAddresses().payStation + "?token=" + token);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 302);
    EXPECT_EQ(testing::headerOf(*page, "Location"), returnLink + c.query);
    // A closed page is recorded as well, so three visits leave three payments, and the two refused
    // pages further down add none.
    EXPECT_EQ(payStation.payments().back().paymentToken, token);
  }
  // The return link's page is there; a page without a token, or for a token nobody ordered, is not.
  EXPECT_EQ(testing::visitPage(*client_, returnLink + "status=done")->status, 200);
  EXPECT_EQ(testing::visitPage(*client_, serviceAddresses().payStation)->status, 400);
  EXPECT_EQ(testing::visitPage(*client_, serviceAddresses().payStation + "?token=made-up")->status, 404);
  EXPECT_EQ(payStation.payments().size(), 3u);
}

}  // namespace
}  // namespace zorvan

namespace zorvan {
namespace {

// The status of a form POST to the emulator, or 0 when no answer came.
long postForm(platform::HttpClient& client, const std::string& address, const std::string& body) {
  // The promise is shared with the callback because an answer may arrive after the wait below has
  // given up; a promise on this stack would be gone by then.
  auto answer = std::make_shared<std::promise<long>>();
  auto status = answer->get_future();
  platform::HttpRequest request;
  request.method = "POST";
  request.url = address;
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  request.body = body;
  client.send(std::move(request), [answer](platform::HttpResult r) {
    const auto* response = std::get_if<platform::HttpResponse>(&r);
    // A result that is not an HTTP response counts as 0, the same value a wait of 30 seconds
    // without an answer gives.
    answer->set_value(response ? response->status : 0);
  });
  return status.wait_for(std::chrono::seconds(30)) == std::future_status::ready ? status.get() : 0;
}

TEST_F(EmulatorTest, VkTakesACodeOnceAndOnlyWithTheVerifierOfItsChallenge) {
  const std::string verifier = platform::randomUrlSafeText();
  const std::string redirect = std::string("vk") + emulator::VkProviderService::kAppId + "://vk.com/blank.html";
  // Asks for a code bound to the S256 challenge of `verifier` and returns the parameters of the
  // redirect's address. The redirect is read and not followed, since it leads to an app's own
  // scheme and not to a web page.
  auto authorize = [&] {
    auto page = testing::visitPage(*client_, emulator_.baseUrl() + "/vk/authorize?" +
                                                 platform::formQuery({{"response_type", "code"},
                                                                      {"client_id", emulator::VkProviderService::kAppId},
                                                                      {"redirect_uri", redirect},
                                                                      {"state", "s-1"},
                                                                      {"code_challenge", platform::pkceChallengeS256(verifier)},
                                                                      {"code_challenge_method", "s256"}}));
    // EXPECT and not ASSERT, because ASSERT_* returns without a value and this lambda has one to
    // return.
    EXPECT_TRUE(page && page->status == 302);
    return platform::redirectParameters(page ? testing::headerOf(*page, "Location").value_or("") : "");
  };
  // Trades a code for tokens and returns the HTTP status. The map comes by value because
  // operator[] inserts a missing key, so a redirect without a code sends an empty one.
  auto exchange = [&](std::map<std::string, std::string> redirectQuery, const std::string& proof) {
    return postForm(*client_, emulator_.baseUrl() + "/vk/oauth2/auth", platform::formQuery({{"grant_type", "authorization_code"},
                                                             {"code", redirectQuery["code"]},
                                                             {"code_verifier", proof},
                                                             {"client_id", emulator::VkProviderService::kAppId},
                                                             {"device_id", redirectQuery["device_id"]},
                                                             {"redirect_uri", redirect},
                                                             {"state", "s-1"}}));
  };
  auto first = authorize();
  EXPECT_EQ(first["state"], "s-1");
  EXPECT_EQ(exchange(first, platform::randomUrlSafeText()), 400);  // another verifier
  EXPECT_EQ(exchange(first, verifier), 400);                       // the code went with the failed try
  auto second = authorize();
  EXPECT_EQ(exchange(second, verifier), 200);
  EXPECT_EQ(exchange(second, verifier), 400);  // used
  // Three of the four exchanges were refused: the wrong verifier, the right one with a spent code,
  // and the second use of a good code.
  EXPECT_EQ(emulator_.vk().refusedExchanges(), 3);
}

}  // namespace
}  // namespace zorvan
