/*
 * Drives products, purchases and restores through the public SDK against an emulated store and
 * billing service, then checks what the game is told, what the service receives and what stays in
 * the payment queue. Answers arrive asynchronously, so a test starts the game, makes its call,
 * waits for the answer and often settles the remaining work before it reads any state. The number
 * passed to waitForPurchaseResults counts earlier results too, so a second purchase waits for 2.
 * Time is moved by hand through the fixture's clock, which decides whether a purchase falls inside
 * the refusal window.
 */
#include <gtest/gtest.h>

#include <zorvan/ZorvanSDK.h>

#include "commerce/CommerceFixture.h"
#include "commerce/billing/ZorvanBilling.h"
#include "platform/device/Locale.h"
#include "platform/files/FileSystem.h"
#include "platform/store/StoreBackend.h"
#include "platform/store/StoreTypes.h"
#include "platform/text/Base64.h"

namespace zorvan {
namespace {

using testing::CommerceFixture;

class PurchaseTest : public CommerceFixture {};

TEST_F(PurchaseTest, ProductsArriveWithPriceTextsInTheirOwnLocale) {
  // The player's locale is Russian; each product keeps its own currency and separators.
  platform::setLocaleOverride("ru_RU");
  startGame();
  // The override covers only the start and the product list that comes with it. The price texts
  // below are read after it has been lifted.
  platform::setLocaleOverride(std::nullopt);
  // Rows are paired with products by index, so they must keep the order of the list. The gap
  // before € and ₽ is a no-break space (U+00A0), and an ordinary space would not compare equal.
  struct {
    const char* id;
    const char* price;
  } cases[] = {{"gems_100", "$0.99"}, {"gems_500", "4,49\u00a0€"}, {"no_ads", "2,00\u00a0₽"}};
  auto products = commerceGame_->products();
  ASSERT_EQ(products.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i].id);
    EXPECT_EQ(products[i]->appStoreProduct()->productIdentifier, cases[i].id);
    EXPECT_EQ(products[i]->getPrice(), cases[i].price);
    EXPECT_EQ(ZorvanSDK::getProduct(cases[i].id), products[i]);
  }
  EXPECT_EQ(ZorvanSDK::getProduct("GEMS_100"), nullptr);
  products[0]->setAppStoreProduct(nullptr);
  EXPECT_EQ(products[0]->getPrice(), std::nullopt);

  // A later list replaces the whole earlier one; an empty answer and a failed request keep it.
  ZorvanSDK::getProducts(Value::array({"gems_500", "gems_500", 7}));
  ASSERT_TRUE(runUntil([&] { return timeline_->contains("game.zorvanOnGetProductsWithResult 1 products"); }));
  EXPECT_EQ(ZorvanSDK::getProduct("gems_100"), nullptr);
  ZorvanSDK::getProducts(Value::array({"unknown"}));
  ASSERT_TRUE(runUntil([&] { return timeline_->contains("game.zorvanOnGetProductsWithResult error 10"); }));
  emulator_->setFault("/store/products", emulator::Fault::error(503, 503, "down"));
  ZorvanSDK::getProducts(std::nullopt);
  ASSERT_TRUE(runUntil([&] { return timeline_->contains("game.zorvanOnGetProductsWithResult error 0"); }));
  EXPECT_EQ(commerceGame_->productsError()->domain(), platform::store::StoreError::kDomain);
  // gems_500 comes from the one-product list above and has outlived both the empty answer and the
  // failed request.
  EXPECT_NE(ZorvanSDK::getProduct("gems_500"), nullptr);
}

TEST_F(PurchaseTest, AProductIdentifierThatIsNotUtf8IsRefusedWithAnAnswer) {
  startGame();
  // Clearing the timeline makes sure that the error awaited below was caused by this request.
  timeline_->clear();
  // The byte C3 opens a two-byte UTF-8 sequence whose second byte is absent. That one identifier
  // refuses the whole request, although gems_100 beside it is valid. In the log line the broken
  // byte appears as U+FFFD.
  ZorvanSDK::getProducts(Value::array({"gems_100", std::string("gem_\xC3")}));
  ASSERT_TRUE(runUntil([&] { return timeline_->contains("game.zorvanOnGetProductsWithResult error 0"); }));
  EXPECT_EQ(commerceGame_->productsError()->domain(), platform::store::StoreError::kDomain);
  EXPECT_NE(commerceGame_->productsError()->localizedDescription().find("is not valid UTF-8"), std::string::npos);
  EXPECT_TRUE(log_->contains("the product request is refused: the product identifier \"gem_\uFFFD\" is not valid UTF-8"));
  // The refusal must be a regular answer and not an exception that ends the background task.
  EXPECT_FALSE(log_->contains("background task failed"));
  // The list the game had stays, and the store's thread answers the next request.
  EXPECT_NE(ZorvanSDK::getProduct("gems_100"), nullptr);
  ZorvanSDK::getProducts(Value::array({"gems_500"}));
  ASSERT_TRUE(runUntil([&] { return timeline_->contains("game.zorvanOnGetProductsWithResult 1 products"); }));
}

TEST_F(PurchaseTest, ALargeReceiptGoesIntoThePurchaseStartEventBounded) {
  startGame();
  // A receipt of megabytes on the device (a store that hands out none leaves it there).
  emulator_->store().setReceiptWithheld(true);
  // 3 << 20 is 3,145,728 bytes, which Base64 turns into 4,194,304 characters. The event may carry
  // only the first 1024 of them.
  const std::string receipt(3 << 20, 'r');
  ASSERT_TRUE(platform::replaceFileAtomically(platform::store::PaymentQueue::defaultQueue()->receiptPath(), receipt));
  ZorvanSDK::purchaseProduct(product("gems_100"), "7", std::nullopt);
  ASSERT_TRUE(waitForPurchaseResults(1));
  settle();
  const auto events = timeline_->withPrefix("analytics trackEvent sdk_purchase_start {\"purchase_token\":\"");
  // Without this assertion the loop below would pass when no event was sent at all.
  ASSERT_FALSE(events.empty());
  const std::string head = platform::base64Encode(receipt).substr(0, 1024);
  for (const auto& event : events) {
    EXPECT_EQ(event, "analytics trackEvent sdk_purchase_start {\"purchase_token\":\"" + head + "\"}");
  }
}

TEST_F(PurchaseTest, APurchaseIsConfirmedFinishedReportedThenCountedAsCommerce) {
  startGame();
  // `level` is a free property and reaches the service unchanged. `af_revenue` is also filled in
  // by the SDK, so the game's "999" must give way to the product's own price, 4.49.
  ZorvanSDK::purchaseProduct(product("gems_500"), "7", Value{{"level", 3}, {"af_revenue", "999"}});
  ASSERT_TRUE(waitForPurchaseResults(1));
  settle();

  auto result = commerceGame_->purchases().at(0);
  ASSERT_FALSE(result.error) << result.error->localizedDescription();
  auto confirmed = emulator_->billing().transactions().at(0);
  EXPECT_EQ(result.purchase->transactionId(), confirmed.id);
  EXPECT_EQ(result.purchase->appStoreTransaction()->transactionIdentifier, lastStoreTransaction());
  EXPECT_EQ(emulator_->billing().credits(lastStoreTransaction()), 1);
  // An empty queue shows that the transaction was finished after the service confirmed it. An
  // unfinished one would remain there.
  EXPECT_TRUE(queue()->transactions().empty());

  // The service got the receipt the store wrote and the purchase's properties.
  const auto receipt = platform::readRegularFile(queue()->receiptPath(), 1 << 20).value();
  const std::string token = platform::base64Encode(receipt);
  EXPECT_EQ(result.purchase->getToken(), token);
  EXPECT_EQ(confirmed.body["token"], token);
  EXPECT_EQ(confirmed.body["productId"], "gems_500");
  EXPECT_EQ(confirmed.body["store_transaction_id"], lastStoreTransaction());
  EXPECT_EQ(confirmed.body["packageName"], "com.example.demo");
  EXPECT_EQ(confirmed.body["server_id"], "7");
  EXPECT_EQ(confirmed.body["level"], 3);
  EXPECT_EQ(confirmed.body["af_currency"], "EUR");
  EXPECT_EQ(confirmed.body["af_revenue"], "4.49");
  EXPECT_EQ(confirmed.body["appsflyer_id"], "");

  // Nobody is signed in: the player is warned and the purchase goes on. The receipt travels
  // to analytics only, never into a log line; the commerce event follows the callback.
  EXPECT_EQ(timeline_->withPrefix("analytics trackEvent sdk_purchase_fail {").size(), 1u);
  EXPECT_EQ(timeline_->withPrefix("router showErrorView").size(), 1u);
  // std::nullopt means that no entry was out of order: the start event comes first, then the
  // game's callback, then the commerce event.
  EXPECT_EQ(timeline_->firstOutOfOrder({
                "analytics trackEvent sdk_purchase_start {\"purchase_token\":\"" + token + "\"}",
                "game.zorvanOnPurchaseProductWithResult",
                "analytics commerceEvents",
            }),
            std::nullopt);
  EXPECT_FALSE(log_->contains(token));
  // The opening 24 characters are searched for as well, so that a log line with a shortened token
  // is caught too.
  EXPECT_FALSE(log_->contains(token.substr(0, 24)));

  // The server's id is kept for the store transaction, for later restores.
  auto restarted = emulator_->billing().transactions().size();
  restartGame();
  settle();
  EXPECT_EQ(emulator_->billing().transactions().size(), restarted);
  EXPECT_EQ(emulator_->billing().credits(lastStoreTransaction()), 1);
}

TEST_F(PurchaseTest, RestoreReportsStoredServerIdsAndZeroForPurchasesOfAnotherInstallation) {
  startGame();
  ZorvanSDK::purchaseProduct(product("no_ads"), "1", std::nullopt);
  ASSERT_TRUE(waitForPurchaseResults(1));
  const auto serverId = commerceGame_->purchases().at(0).purchase->transactionId();
  // Saved before the next purchase, because lastStoreTransaction() then names the newer one.
  const std::string ours = lastStoreTransaction();
  // The purchase is made directly at the store, so the billing service never credits it and no
  // server id is stored for it. The restore therefore reports 0.
  emulator_->store().purchase("com.example.demo", "no_ads");  // bought on another installation
  const std::string theirs = lastStoreTransaction();
  settle();
  clock_->advance(std::chrono::seconds(10));

  ZorvanSDK::restoreProducts();
  ASSERT_TRUE(waitForPurchaseResults(3));
  settle();
  auto results = commerceGame_->purchases();
  std::map<std::string, std::optional<std::int64_t>> ids;
  // Index 0 is the original purchase; the restored ones start at 1. Their order does not matter
  // because they are collected by store transaction.
  for (std::size_t i = 1; i < results.size(); ++i) {
    ASSERT_FALSE(results[i].error);
    ids[*results[i].purchase->appStoreTransaction()->transactionIdentifier] = results[i].purchase->transactionId();
  }
  EXPECT_EQ(ids, (std::map<std::string, std::optional<std::int64_t>>{{ours, serverId}, {theirs, 0}}));
  EXPECT_TRUE(queue()->transactions().empty());
  // One event for the purchase and one for each of the two restored transactions.
  EXPECT_EQ(timeline_->count("analytics commerceEvents"), 3);
  // Restoring credits nothing again.
  EXPECT_EQ(emulator_->billing().credits(ours), 1);
  EXPECT_EQ(emulator_->billing().credits(theirs), 0);

  // A restore that fails reaches the game through the products callback with the store's error.
  emulator_->setFault("/store/restore", emulator::Fault::droppedConnection());
  // A failed restore has no transaction to report, so waiting for another purchase result here
  // would never end.
  ZorvanSDK::restoreProducts();
  ASSERT_TRUE(runUntil([&] { return timeline_->contains("game.zorvanOnGetProductsWithResult error 7"); }));
  EXPECT_EQ(commerceGame_->productsError()->domain(), platform::store::StoreError::kDomain);
}

TEST_F(PurchaseTest, ARestoreWithoutTransactionIdIsConfirmedByTheServiceWithoutASecondCredit) {
  startGame();
  ZorvanSDK::purchaseProduct(product("no_ads"), "1", std::nullopt);
  ASSERT_TRUE(waitForPurchaseResults(1));
  settle();
  const auto serverId = commerceGame_->purchases().at(0).purchase->transactionId();
  const std::string storeTransaction = lastStoreTransaction();

  // The store restored the purchase without naming a transaction: the service finds it in the
  // receipt, credited already, and answers with its id again.
  auto restored = std::make_shared<platform::store::PaymentTransaction>();
  restored->localIdentifier = "restored-without-id";
  restored->payment.productIdentifier = "no_ads";
  restored->state = platform::store::TransactionState::restored;
  auto billing = container_->resolve<ZorvanBilling>();
  // The update is posted to the store's executor and not called from the test's thread. The lambda
  // holds its own copies of both pointers, so the transaction lives until the task has run.
  platform::store::storeExecutor().post([billing, restored] { billing->paymentQueueUpdatedTransactions({restored}); });
  ASSERT_TRUE(waitForPurchaseResults(2));
  settle();

  auto result = commerceGame_->purchases().at(1);
  ASSERT_FALSE(result.error) << result.error->localizedDescription();
  EXPECT_EQ(result.purchase->transactionId(), serverId);
  EXPECT_EQ(emulator_->billing().credits(storeTransaction), 1);
  // The service still holds a single transaction, so the restore was matched to the first purchase
  // and not booked as a new one.
  EXPECT_EQ(emulator_->billing().transactions().size(), 1u);
  // Stays empty if no restore request was sent, and the assertion after the loop then stops the
  // test before the body is read.
  std::optional<Value> restore;
  for (const auto& r : emulator_->requests()) {
    if (r.path == "/billing-dev/transactions/restore") restore = r.json();
  }
  ASSERT_TRUE(restore);
  EXPECT_EQ((*restore)["user_id"], "0");  // nobody is signed in
  EXPECT_EQ(timeline_->count("analytics commerceEvents"), 2);
}

TEST_F(PurchaseTest, BeforeTheLaunchHookProductsRestoresAndPurchasesAreRefusedWithCode7) {
  // The facade is started and initialized, but launch() is left out, which is the condition under
  // test.
  startFacade(commerceInfo());
  ASSERT_TRUE(initializeAndWait());
  EXPECT_TRUE(timeline_->contains("game.zorvanOnGetProductsWithResult error 7"));
  timeline_->clear();
  ZorvanSDK::restoreProducts();
  ZorvanSDK::getProducts(Value::array({"gems_100"}));
  // The count is read without waiting, so both refusals must have been delivered by the time the
  // calls return. One belongs to the restore and one to the product request.
  EXPECT_EQ(timeline_->count("game.zorvanOnGetProductsWithResult error 7"), 2);

  // No product list has arrived at this point, so the product to buy has to be made by hand.
  auto made = std::make_shared<ZorvanProduct>(
      std::make_shared<const platform::store::Product>(platform::store::Product{"gems_100", "", "0.99", "en_US"}));
  ZorvanSDK::purchaseProduct(made, "1", std::nullopt);
  ASSERT_TRUE(waitForPurchaseResults(1));
  EXPECT_EQ(commerceGame_->purchases().at(0).error->code(), 7);
  // Still two: a refused purchase is answered through the purchase callback and not through the
  // products callback.
  EXPECT_EQ(timeline_->count("game.zorvanOnGetProductsWithResult error 7"), 2);
  EXPECT_TRUE(emulator_->store().purchases().empty());
}

TEST_F(PurchaseTest, APurchaseSoonAfterTheLastPurchasedTransactionIsRefusedInsideTheWindow) {
  // With the default of 4 seconds a purchase after 1 second is refused and one after 5 goes
  // through; with "10", 9 seconds are still too early. "0" switches the window off. "soon" and "
  // 4" are not read as numbers and leave no window either, instead of falling back to the default,
  // so a purchase after 0 seconds passes.
  struct {
    std::optional<const char*> timeout;  // ZorvanBillingTimeout, or none for the default "4"
    int after;                           // seconds after the first purchase was observed
    bool refused;
  } cases[] = {
      {std::nullopt, 1, true}, {std::nullopt, 5, false}, {"10", 9, true}, {"2.5", 3, false},
      {"0", 0, false},         {"soon", 0, false},      {" 4", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.timeout.value_or("default")) + " after " + std::to_string(c.after));
    // The parameters are set before the game starts, and each case starts it anew, so no window or
    // result carries over from the case before.
    setParameters(c.timeout ? Value{{"ZorvanBillingTimeout", *c.timeout}} : Value::object());
    startGame();
    // The very first purchase is never inside a window.
    ZorvanSDK::purchaseProduct(product("gems_100"), "1", std::nullopt);
    ASSERT_TRUE(waitForPurchaseResults(1));
    ASSERT_FALSE(commerceGame_->purchases().at(0).error);
    // The clock moves only after the first purchase has been reported, so the whole step counts
    // towards the window.
    clock_->advance(std::chrono::seconds(c.after));
    // Taken before the second attempt. An unchanged number afterwards proves that a refused
    // purchase never reached the store and charged nothing.
    const auto bought = emulator_->store().purchases().size();

    ZorvanSDK::purchaseProduct(product("gems_100"), "1", std::nullopt);
    ASSERT_TRUE(waitForPurchaseResults(2));
    settle();
    auto second = commerceGame_->purchases().at(1);
    EXPECT_EQ(second.error.has_value(), c.refused);
    if (c.refused) {
      EXPECT_EQ(second.error->code(), 23);
      EXPECT_EQ(emulator_->store().purchases().size(), bought);
      // The player is told of the refusal by a single toast, besides the error the game receives.
      EXPECT_EQ(timeline_->withPrefix("router showToastView").size(), 1u);
    }
  }
}

}  // namespace
}  // namespace zorvan
