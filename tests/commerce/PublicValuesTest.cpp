// What a game reads of products and purchases through the public headers alone.
#include <gtest/gtest.h>

#include <set>

#include <zorvan/ZorvanProduct.h>
#include <zorvan/ZorvanPurchase.h>
#include <zorvan/ZorvanSDK.h>

#include "commerce/CommerceFixture.h"

namespace zorvan {
namespace {

using testing::CommerceFixture;

class PublicValuesTest : public CommerceFixture {};

TEST_F(PublicValuesTest, ProductsTellTheirIdentifierTextsDecimalPriceAndCurrency) {
  // The products must be set before the game starts, because the list is read right after
  // startGame(). The last one shows that a currency keyword in the locale outranks its region:
  // en_DE alone would mean EUR, but @currency=USD makes it USD.
  emulator_->store().setProducts({
      {"gems_100", "100 gems", "0.99", "en_US", true, "A pouch of gems"},
      {"gems_500", "500 gems", "4.49", "de_DE", true, ""},
      {"no_ads", "No ads", "2.00", "en_DE@currency=USD", false, "Plays without ads"},
  });
  startGame();
  struct Row {
    const char* id;
    const char* title;
    const char* description;
    const char* decimal;
    const char* currency;
  } rows[] = {{"gems_100", "100 gems", "A pouch of gems", "0.99", "USD"},
              {"gems_500", "500 gems", "", "4.49", "EUR"},
              {"no_ads", "No ads", "Plays without ads", "2.00", "USD"}};
  auto products = commerceGame_->products();
  // The size is asserted, not just expected, because the loop below indexes the list up to 2.
  ASSERT_EQ(products.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(rows[i].id);
    EXPECT_EQ(products[i]->productIdentifier(), rows[i].id);
    EXPECT_EQ(products[i]->localizedTitle(), rows[i].title);
    EXPECT_EQ(products[i]->localizedDescription(), rows[i].description);
    EXPECT_EQ(products[i]->priceDecimal(), rows[i].decimal);
    EXPECT_EQ(products[i]->currencyCode(), rows[i].currency);
  }
  // Without a store product every value is empty, never a stale one.
  products[0]->setAppStoreProduct(nullptr);
  // A product answers with empty strings here, while a purchase without its store transaction
  // answers with std::nullopt, as the next test shows.
  EXPECT_EQ(products[0]->productIdentifier(), "");
  EXPECT_EQ(products[0]->priceDecimal(), "");
  EXPECT_EQ(products[0]->currencyCode(), "");
}

TEST_F(PublicValuesTest, PurchasesAndRestoresTellWhatWasBoughtWhenAndInWhichState) {
  startGame();
  // The bound is loose on purpose of the check below: twenty years back still lies far after 1970,
  // so a zero or unset date fails while a plausible one passes.
  const auto before = std::chrono::system_clock::now() - std::chrono::hours(24 * 365 * 20);
  ZorvanSDK::purchaseProduct(product("no_ads"), "1", std::nullopt);
  ASSERT_TRUE(waitForPurchaseResults(1));
  auto bought = commerceGame_->purchases().at(0);
  ASSERT_FALSE(bought.error) << bought.error->localizedDescription();
  EXPECT_EQ(bought.purchase->productIdentifier(), "no_ads");
  EXPECT_EQ(bought.purchase->state(), ZorvanPurchase::State::purchased);
  ASSERT_TRUE(bought.purchase->transactionDate());
  EXPECT_GT(*bought.purchase->transactionDate(), before);

  // A purchase made on another installation comes back through a restore with its own product.
  emulator_->store().purchase("com.example.demo", "no_ads");
  settle();
  clock_->advance(std::chrono::seconds(10));
  ZorvanSDK::restoreProducts();
  // The count includes earlier results: one from the purchase and two from the restore, which
  // brings back both purchases of no_ads.
  ASSERT_TRUE(waitForPurchaseResults(3));
  settle();
  // A multiset keeps equal identifiers apart. In a plain set the three no_ads results would
  // collapse into one, and a missing restore would go unnoticed.
  std::multiset<std::string> restored;
  for (const auto& result : commerceGame_->purchases()) {
    ASSERT_FALSE(result.error);
    ASSERT_TRUE(result.purchase->productIdentifier());
    EXPECT_TRUE(result.purchase->transactionDate());
    // Both states are accepted because the loop also covers the first result, which was bought and
    // not restored.
    EXPECT_TRUE(result.purchase->state() == ZorvanPurchase::State::purchased ||
                result.purchase->state() == ZorvanPurchase::State::restored);
    restored.insert(*result.purchase->productIdentifier());
  }
  EXPECT_EQ(restored, (std::multiset<std::string>{"no_ads", "no_ads", "no_ads"})) << "bought, then both restored";

  // Without a store transaction nothing is made up.
  bought.purchase->setAppStoreTransaction(nullptr);
  EXPECT_EQ(bought.purchase->productIdentifier(), std::nullopt);
  EXPECT_EQ(bought.purchase->state(), std::nullopt);
  EXPECT_EQ(bought.purchase->transactionDate(), std::nullopt);
}

}  // namespace
}  // namespace zorvan
