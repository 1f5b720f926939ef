#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <zorvan/ZorvanProduct.h>
#include <zorvan/ZorvanPurchase.h>

#include "emulator/StoreService.h"
#include "platform/store/PaymentQueue.h"
#include "support/facade/FacadeFixture.h"

namespace zorvan::testing {

// A field of a recorded body, or null when the body has none (never an assertion of the JSON library).
inline Value fieldOf(const Value& object, const std::string& key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? Value() : *it;
}

// The game keeps what the store road hands it, besides the timeline entries.
class CommerceGame : public RecordingDelegate {
 public:
  using RecordingDelegate::RecordingDelegate;

  void zorvanOnPurchaseProductWithResult(const std::shared_ptr<ZorvanPurchase>& result,
                                         const std::optional<Error>& error) override;
  void zorvanOnGetProductsWithResult(const std::optional<std::vector<std::shared_ptr<ZorvanProduct>>>& result,
                                     const std::optional<Error>& error) override;

  struct PurchaseResult {
    std::shared_ptr<ZorvanPurchase> purchase;
    std::optional<Error> error;
  };
  std::vector<PurchaseResult> purchases() const;
  std::vector<std::shared_ptr<ZorvanProduct>> products() const;
  std::optional<Error> productsError() const;
  // Products the game was told of that getProduct did not find while it was being told.
  std::size_t productsNotFound() const;

 private:
  mutable std::mutex mutex_;
  std::vector<PurchaseResult> purchases_;
  std::vector<std::shared_ptr<ZorvanProduct>> products_;
  std::optional<Error> productsError_;
  std::size_t productsNotFound_ = 0;
};

// A game that sells products: the emulator's store holds them, the game is launched and
// initialised, and restart() starts it again as a new process would, over the same data
// directory and the same store.
class CommerceFixture : public FacadeFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  static Value commerceInfo();
  // Installs, launches and initialises the game (the product list arrives with the start-up).
  void startGame(const Value& info = commerceInfo());
  // A new facade over a new container, the same application data and the same emulator.
  void restartGame();

  std::shared_ptr<platform::store::PaymentQueue> queue() const { return platform::store::PaymentQueue::defaultQueue(); }
  // Waits until the store and the main queue have nothing left to do.
  void settle();
  bool waitForPurchaseResults(std::size_t count);
  std::shared_ptr<ZorvanProduct> product(const std::string& id);
  std::string lastStoreTransaction() const;

  std::shared_ptr<CommerceGame> commerceGame_;
};

}  // namespace zorvan::testing
