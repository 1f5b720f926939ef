// The purchase part of the story: products with prices in each product's own currency, a store
// purchase that the billing service confirms, a restore, and a purchase whose store answer is lost
// on its way and comes back confirmed, charged and credited once.
#include <zorvan/ZorvanProduct.h>
#include <zorvan/ZorvanPurchase.h>
#include <zorvan/ZorvanSDK.h>

#include "emulator/Emulator.h"
#include "platform/store/StoreTypes.h"

#include "Scenes.h"

namespace demo {

using namespace zorvan;

namespace {

const char* const kProducts[] = {"gems_100", "gems_500", "no_ads"};

void listProducts(DemoContext& story) {
  story.step("The game lists its products, each priced in its own currency");
  const int before = story.game->heard("zorvanOnGetProductsWithResult");
  ZorvanSDK::getProducts(Value::array({kProducts[0], kProducts[1], kProducts[2]}));
  story.game->waitFor("zorvanOnGetProductsWithResult", before);
  for (const char* id : kProducts) {
    auto product = ZorvanSDK::getProduct(id);
    auto store = product ? product->appStoreProduct() : nullptr;
    if (!store) continue;
    say("  getProduct(\"" + std::string(id) + "\"): " + store->localizedTitle + ", " +
        product->getPrice().value_or("no price") + " (price " + store->price + ", locale " + store->priceLocale + ")");
  }
}

void buy(DemoContext& story, const std::string& id) {
  story.step("The player buys \"" + id + "\": the store charges, the billing service confirms the receipt");
  const int before = story.game->heard("zorvanOnPurchaseProductWithResult");
  ZorvanSDK::purchaseProduct(ZorvanSDK::getProduct(id), "1", Value{{"placement", "shop"}});
  story.game->waitFor("zorvanOnPurchaseProductWithResult", before);
  // A card may follow the purchase: the warning that a purchase without sign-in is not linked,
  // or the offer to personalise the shop. The player reads it and puts it away.
  if (story.player.waitForScreen(nullptr, std::chrono::seconds(1))) {
    story.player.read("a card after the purchase");
    story.player.tap(story.player.shows("Skip") ? "Skip" : "OK");
    story.player.waitForGame();
  }
  pump(std::chrono::milliseconds(50));  // the store finishes the transaction on its own thread
  auto purchases = story.services.store().purchases();
  if (purchases.empty()) return;
  const std::string transaction = purchases.back().transactionId;
  say("  the billing service credited store transaction " + transaction + " " +
      std::to_string(story.services.billing().credits(transaction)) + " time(s)");
}

void restore(DemoContext& story) {
  story.step("The player restores purchases: \"no_ads\" comes back with the billing service's id");
  const int before = story.game->heard("zorvanOnPurchaseProductWithResult");
  ZorvanSDK::restoreProducts();
  story.game->waitFor("zorvanOnPurchaseProductWithResult", before);
  pump(std::chrono::milliseconds(50));
}

// The store charges, then the connection drops before its answer reaches the device. The device
// kept the payment before sending it, so it sends it again under the same identifier: the store
// answers with the transaction it made the first time, and the purchase is confirmed.
void buyWithTheStoresAnswerLost(DemoContext& story, const std::string& id) {
  story.step("The player buys \"" + id + "\": the store charges, but its answer is lost on the way back");
  // The store's purchase-time window (4 seconds after the last purchase) passes first.
  pump(std::chrono::milliseconds(4100));
  emulator::Fault lost = emulator::Fault::afterService(emulator::Fault::droppedConnection());
  lost.times = 1;
  story.services.setFault("/store/payments", lost);
  const auto charged = story.services.store().purchases().size();
  const int before = story.game->heard("zorvanOnPurchaseProductWithResult");
  ZorvanSDK::purchaseProduct(ZorvanSDK::getProduct(id), "1", Value{{"placement", "shop"}});
  story.game->waitFor("zorvanOnPurchaseProductWithResult", before);
  pump(std::chrono::milliseconds(50));
  auto purchases = story.services.store().purchases();
  if (purchases.size() <= charged) return;
  const std::string transaction = purchases.back().transactionId;
  say("  the store charged " + std::to_string(purchases.size() - charged) + " time(s); the billing service credited " +
      "store transaction " + transaction + " " + std::to_string(story.services.billing().credits(transaction)) +
      " time(s)");
}

}  // namespace

void purchaseScene(DemoContext& story) {
  story.services.store().setProducts({
      {"gems_100", "100 gems", "0.99", "en_US", true},
      {"gems_500", "500 gems", "4.49", "de_DE", true},
      {"no_ads", "No ads", "149", "ru_RU", false},  // not consumable: the only kind a restore gives back
  });
  listProducts(story);
  buy(story, "no_ads");
  restore(story);
  buyWithTheStoresAnswerLost(story, "gems_100");
}

}  // namespace demo
