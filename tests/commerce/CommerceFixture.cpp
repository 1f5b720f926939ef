/*
 * Plays a game against an emulated store and keeps what the SDK's callbacks hand it, so that tests
 * can wait for results and compare them. The callbacks store their data under a mutex and then
 * pass the call on to the base recorder, while the getters return copies taken under the same
 * mutex. startGame replaces the application and the recorder of an earlier game, whereas
 * restartGame keeps both. Each settles pending work before it lets the old facade go.
 */
#include "commerce/CommerceFixture.h"

#include <zorvan/ZorvanSDK.h>

#include "sdk/facade/FacadeTesting.h"
#include "platform/network/Reachability.h"
#include "platform/store/StoreBackend.h"
#include "support/facade/RecordingRouter.h"

namespace zorvan::testing {

void CommerceGame::zorvanOnPurchaseProductWithResult(const std::shared_ptr<ZorvanPurchase>& result,
                                                     const std::optional<Error>& error) {
  {
    // The inner block releases the mutex before the base call, so the recorder does not run with
    // it held.
    std::lock_guard lock(mutex_);
    purchases_.push_back({result, error});
  }
  RecordingDelegate::zorvanOnPurchaseProductWithResult(result, error);
}

void CommerceGame::zorvanOnGetProductsWithResult(
    const std::optional<std::vector<std::shared_ptr<ZorvanProduct>>>& result, const std::optional<Error>& error) {
  // The lookups run inside the callback but before the lock is taken. Null entries and entries
  // without a store product are skipped, not counted.
  std::size_t notFound = 0;
  for (const auto& p : result.value_or(std::vector<std::shared_ptr<ZorvanProduct>>{})) {
    auto store = p ? p->appStoreProduct() : nullptr;
    if (store && !ZorvanSDK::getProduct(store->productIdentifier)) ++notFound;
  }
  {
    std::lock_guard lock(mutex_);
    // Misses add up over calls, but the list and the error are those of the last call; a call
    // without a result leaves an empty list.
    productsNotFound_ += notFound;
    products_ = result.value_or(std::vector<std::shared_ptr<ZorvanProduct>>{});
    productsError_ = error;
  }
  RecordingDelegate::zorvanOnGetProductsWithResult(result, error);
}

std::vector<CommerceGame::PurchaseResult> CommerceGame::purchases() const {
  std::lock_guard lock(mutex_);
  return purchases_;
}

std::size_t CommerceGame::productsNotFound() const {
  std::lock_guard lock(mutex_);
  return productsNotFound_;
}

std::vector<std::shared_ptr<ZorvanProduct>> CommerceGame::products() const {
  std::lock_guard lock(mutex_);
  return products_;
}

std::optional<Error> CommerceGame::productsError() const {
  std::lock_guard lock(mutex_);
  return productsError_;
}

void CommerceFixture::SetUp() {
  FacadeFixture::SetUp();
  commerceGame_ = std::make_shared<CommerceGame>(timeline_);
  game_ = commerceGame_;
  emulator_->store().setProducts({
      {"gems_100", "100 gems", "0.99", "en_US", true},
      {"gems_500", "500 gems", "4.49", "de_DE", true},
      {"no_ads", "No ads", "2.00", "ru_RU", false},
  });
}

void CommerceFixture::TearDown() {
  // The override is no member of the fixture and would outlast it. It goes before settle, so that
  // pending work ends without it.
  platform::setReachabilityOverride(std::nullopt);
  settle();
  FacadeFixture::TearDown();
}

Value CommerceFixture::commerceInfo() {
  Value info = gameInfo();
  info["ZorvanBillingProductId"] = Value::array({"gems_100", "gems_500", "no_ads"});
  return info;
}

void CommerceFixture::startGame(const Value& info) {
  // A game of its own: nothing of an earlier one in this case stays.
  if (facade_) {
    settle();
    testing::resetFacade();
    facade_.reset();
    platform::store::PaymentQueue::setDefaultQueue(nullptr);
    platform::RunLoop::main().reset();
    app_.reset();  // its destructor forgets the running application: before the next one is made
    container_ = std::make_shared<Container>();
    Container::setShared(container_);
    // Otherwise the wait below for "3 products" could be met by the earlier game's entry.
    timeline_->clear();
    commerceGame_ = std::make_shared<CommerceGame>(timeline_);
    game_ = commerceGame_;
  }
  startFacade(info);
  ASSERT_TRUE(launch());
  ASSERT_TRUE(initializeAndWait()) << ::testing::PrintToString(timeline_->entries());
  ASSERT_TRUE(runUntil([&] { return timeline_->contains("game.zorvanOnGetProductsWithResult 3 products"); }));
  // A game buys what it was just told of, from inside that callback.
  ASSERT_EQ(commerceGame_->productsNotFound(), 0u);
}

void CommerceFixture::restartGame() {
  settle();
  testing::resetFacade();
  facade_.reset();
  platform::store::PaymentQueue::setDefaultQueue(nullptr);
  platform::RunLoop::main().reset();
  container_ = std::make_shared<Container>();
  Container::setShared(container_);
  // The same application object is relaunched, so its data stays. commerceGame_ stays too:
  // purchases() then holds results from before and after the restart.
  app_->relaunch();
  installServices();
  timeline_->clear();
  ASSERT_TRUE(launch());
  ASSERT_TRUE(initializeAndWait());
}

void CommerceFixture::settle() {
  // Until two rounds in a row find the store, the requests and the main queue with nothing to do:
  // a confirmation goes back and forth between them.
  for (int quiet = 0, round = 0; quiet < 2 && round < 500; ++round) {
    if (auto queue = platform::store::PaymentQueue::defaultQueue()) queue->waitIdle();
    platform::store::storeExecutor().waitIdle();
    // Noted before the wait, so a round that found requests in flight counts as busy even if they
    // end within it.
    const bool waiting = requestsInFlight() > 0;
    if (waiting) runUntil([&] { return requestsInFlight() == 0; }, std::chrono::seconds(10));
    std::size_t ran = 0;
    for (int i = 0; i < 1000; ++i) {
      const auto n = platform::RunLoop::main().runOnce();
      if (n == 0) break;
      ran += n;
    }
    // A round that runs 3 tasks sets quiet to 0; two idle rounds then raise it to 2 and end the
    // loop. After 500 rounds settle returns without failing the test.
    quiet = waiting || ran > 0 ? 0 : quiet + 1;
  }
}

bool CommerceFixture::waitForPurchaseResults(std::size_t count) {
  // More results than asked for also satisfy this, so a test that forbids extras must check the
  // count itself.
  return runUntil([&] { return commerceGame_->purchases().size() >= count; });
}

std::shared_ptr<ZorvanProduct> CommerceFixture::product(const std::string& id) { return ZorvanSDK::getProduct(id); }

std::string CommerceFixture::lastStoreTransaction() const {
  auto purchases = emulator_->store().purchases();
  return purchases.empty() ? "" : purchases.back().transactionId;
}

}  // namespace zorvan::testing
