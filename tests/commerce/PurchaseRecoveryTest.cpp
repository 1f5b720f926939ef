#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include <zorvan/ZorvanSDK.h>

#include "commerce/CommerceFixture.h"
#include "core/settings/ServiceAddresses.h"
#include "platform/application/Application.h"
#include "platform/files/FileFaults.h"
#include "platform/files/FileLock.h"
#include "platform/network/Reachability.h"
#include "platform/store/StoreBackend.h"
#include "platform/store/StoreTypes.h"

namespace zorvan {
namespace {

using emulator::Fault;
using testing::CommerceFixture;

constexpr const char* kConfirmations = "/billing-dev/transactions";

// How purchases come through what goes wrong while the game runs and what a device does to its files.
class PurchaseRecoveryTest : public CommerceFixture {
 protected:
  void TearDown() override {
    platform::setFileFault(nullptr);
    CommerceFixture::TearDown();
  }
  std::size_t confirmationsSent() const {
    std::size_t n = 0;
    for (const auto& r : emulator_->requests()) n += r.path == kConfirmations ? 1 : 0;
    return n;
  }
  std::size_t successes() const {
    std::size_t n = 0;
    for (const auto& r : commerceGame_->purchases()) n += r.purchase ? 1 : 0;
    return n;
  }
  std::size_t failures() const { return commerceGame_->purchases().size() - successes(); }
  // The body of the confirmation that credited the store transaction.
  Value creditedBody(const std::string& storeTransaction) const {
    for (const auto& t : emulator_->billing().transactions()) {
      if (t.storeTransactionId == storeTransaction) return t.body;
    }
    return nullptr;
  }
  std::string storeKit() const { return platform::Application::current()->dataDirectoryPath() + "/StoreKit"; }
  void failConfirmations(int times) {
    Fault fault = Fault::error(503, 503, "busy");
    fault.times = times;
    emulator_->setFault(kConfirmations, fault);
  }
};

TEST_F(PurchaseRecoveryTest, AConfirmationThatFailedIsTriedAgainWhileTheGameRunsOneAtATime) {
  const struct {
    const char* trigger;
    std::function<void()> arrange;
    std::function<void()> bringBack;
  } cases[] = {
      {"the network comes back",
       [this] {
         emulator_->setRequestObserver([](const emulator::Request& r) {
           if (r.path == "/store/payments") platform::setReachabilityOverride(false);
         });
       },
       [] { platform::setReachabilityOverride(std::nullopt); }},
      {"the game becomes active", [this] { failConfirmations(1); }, [] { ZorvanSDK::sceneDidBecomeActive(); }},
      {"the retry delay passes", [this] { failConfirmations(1); }, [this] { advance(std::chrono::seconds(5)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trigger);
    startGame();
    c.arrange();
    ZorvanSDK::purchaseProduct(product("gems_500"), "3", std::nullopt);
    ASSERT_TRUE(waitForPurchaseResults(1));
    settle();
    emulator_->setRequestObserver(nullptr);
    ASSERT_EQ(failures(), 1u);
    ASSERT_FALSE(queue()->transactions().empty());
    const auto sent = confirmationsSent();

    c.bringBack();
    ASSERT_TRUE(waitForPurchaseResults(2));
    settle();
    EXPECT_EQ(successes(), 1u);
    EXPECT_EQ(failures(), 1u);  // the game heard of the first failure only
    EXPECT_TRUE(queue()->transactions().empty());
    EXPECT_EQ(emulator_->billing().credits(lastStoreTransaction()), 1);
    EXPECT_LE(confirmationsSent() - sent, 1u);
    emulator_->clearFaults();
  }
}

TEST_F(PurchaseRecoveryTest, TheDelayBetweenTriesGrowsAndTriggersNeverSendTwoAtOnce) {
  startGame();
  failConfirmations(3);
  ZorvanSDK::purchaseProduct(product("gems_500"), "3", std::nullopt);
  ASSERT_TRUE(waitForPurchaseResults(1));
  settle();
  EXPECT_EQ(confirmationsSent(), 1u);
  // 5 seconds, then 10.
  advance(std::chrono::seconds(5));
  settle();
  EXPECT_EQ(confirmationsSent(), 2u);
  advance(std::chrono::seconds(5));
  settle();
  EXPECT_EQ(confirmationsSent(), 2u);
  advance(std::chrono::seconds(5));
  settle();
  EXPECT_EQ(confirmationsSent(), 3u);
  EXPECT_EQ(commerceGame_->purchases().size(), 1u);  // later failures are not told again

  // Everything at once asks for one confirmation, not one each.
  ZorvanSDK::sceneDidBecomeActive();
  ZorvanSDK::sceneDidBecomeActive();
  platform::setReachabilityOverride(false);
  platform::setReachabilityOverride(std::nullopt);
  ASSERT_TRUE(waitForPurchaseResults(2));
  settle();
  EXPECT_EQ(confirmationsSent(), 4u);
  EXPECT_EQ(successes(), 1u);
  EXPECT_EQ(emulator_->billing().credits(lastStoreTransaction()), 1);
}

TEST_F(PurchaseRecoveryTest, TwoPurchasesOfOneProductForTwoServersAreEachCreditedToTheirOwnServer) {
  // Reads of the purchase records that fail for want of a free descriptor, from a moment on.
  auto descriptorsShort = std::make_shared<std::atomic<int>>(0);
  platform::setFileFault([descriptorsShort](platform::FileOperation operation, const std::string& path) {
    if (operation != platform::FileOperation::read || !path.ends_with("/Purchases/records.json")) return 0;
    return descriptorsShort->fetch_sub(1) > 0 ? EMFILE : 0;
  });
  const struct {
    const char* meanwhile;
    std::function<void()> happen;
    std::string firstSlot = "first";     // a property of the first purchase
    std::string creditedSlot = "first";  // as the service receives it
  } cases[] = {
      {"nothing else", [] {}},
      // The first purchase waits unconfirmed for longer than a month by the wall clock.
      {"the wall clock jumps a month and a day ahead",
       [this] { clock_->setSecondsSince1970(clock_->secondsSince1970() + 31.0 * 24 * 3600); }},
      {"no free descriptor while the records are read", [descriptorsShort] { *descriptorsShort = 3; }},
      {"nothing else, but a property of the first is not valid UTF-8", [] {}, "first\xC3", "first\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.meanwhile);
    startGame();
    failConfirmations(-1);  // bought while the service is down, confirmed after a restart
    ZorvanSDK::purchaseProduct(product("gems_100"), "1", Value{{"slot", c.firstSlot}});
    ASSERT_TRUE(waitForPurchaseResults(1));
    const std::string first = lastStoreTransaction();
    settle();
    c.happen();
    advance(std::chrono::seconds(10));  // past the purchase-time window
    ZorvanSDK::purchaseProduct(product("gems_100"), "2", Value{{"slot", "second"}});
    ASSERT_TRUE(waitForPurchaseResults(2));
    const std::string second = lastStoreTransaction();
    settle();
    ASSERT_NE(first, second);
    *descriptorsShort = 0;

    emulator_->clearFaults();
    restartGame();
    ASSERT_TRUE(waitForPurchaseResults(4));
    settle();
    EXPECT_EQ(successes(), 2u);
    EXPECT_EQ(testing::fieldOf(creditedBody(first), "server_id"), "1");
    EXPECT_EQ(testing::fieldOf(creditedBody(first), "slot"), c.creditedSlot);
    EXPECT_EQ(testing::fieldOf(creditedBody(second), "server_id"), "2");
    EXPECT_EQ(testing::fieldOf(creditedBody(second), "slot"), "second");
    EXPECT_EQ(emulator_->billing().credits(first), 1);
    EXPECT_EQ(emulator_->billing().credits(second), 1);
    // A passing failure sets nothing aside.
    EXPECT_FALSE(std::filesystem::exists(platform::Application::current()->dataDirectoryPath() +
                                         "/Purchases/records.json.unreadable"));
  }
}

TEST_F(PurchaseRecoveryTest, AGamePropertyNamedLikeAFixedKeyOfTheConfirmationIsDroppedWithALogLine) {
  startGame();
  ZorvanSDK::purchaseProduct(product("gems_100"), "5",
                             Value{{"token", "x"},
                                   {"productId", "no_ads"},
                                   {"packageName", "com.other"},
                                   {"store_transaction_id", "1"},
                                   {"receipt", "r"},
                                   {"product_id", "p"}});
  ASSERT_TRUE(waitForPurchaseResults(1));
  settle();
  ASSERT_EQ(successes(), 1u);
  const Value body = creditedBody(lastStoreTransaction());
  EXPECT_EQ(testing::fieldOf(body, "token"), *commerceGame_->purchases()[0].purchase->getToken());
  EXPECT_EQ(testing::fieldOf(body, "productId"), "gems_100");
  EXPECT_EQ(testing::fieldOf(body, "packageName"), "com.example.demo");
  EXPECT_EQ(testing::fieldOf(body, "store_transaction_id"), lastStoreTransaction());
  // Names of no fixed key go through as they are.
  EXPECT_EQ(testing::fieldOf(body, "receipt"), "r");
  EXPECT_EQ(testing::fieldOf(body, "product_id"), "p");
  for (const char* key : {"token", "productId", "packageName", "store_transaction_id"}) {
    EXPECT_TRUE(log_->contains(std::string("purchase property \"") + key + "\" dropped")) << key;
  }
  EXPECT_FALSE(log_->contains("purchase property \"receipt\""));
}

TEST_F(PurchaseRecoveryTest, AFifoInPlaceOfTheQueueFileOrTheReceiptStallsNothing) {
  startFacade(commerceInfo());
  const std::string queueFile = storeKit() + "/transactions.json";
  const std::string receipt = storeKit() + "/receipt";
  std::filesystem::create_directories(storeKit());
  ASSERT_EQ(::mkfifo(queueFile.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(receipt.c_str(), 0600), 0);
  // A store that hands out no receipt leaves the FIFO in the receipt's place.
  emulator_->store().setReceiptWithheld(true);
  ASSERT_TRUE(launch());
  ASSERT_TRUE(initializeAndWait());
  ASSERT_TRUE(runUntil([&] { return timeline_->contains("game.zorvanOnGetProductsWithResult 3 products"); }));

  ZorvanSDK::purchaseProduct(product("gems_100"), "1", std::nullopt);
  const bool heard = runUntil([&] { return !commerceGame_->purchases().empty(); });
  if (!heard) {
    // A store thread stuck on a FIFO is let go, so that the case ends.
    ::close(::open(queueFile.c_str(), O_RDWR | O_NONBLOCK));
    ::close(::open(receipt.c_str(), O_RDWR | O_NONBLOCK));
  }
  ASSERT_TRUE(heard) << "the store waited for a writer of a FIFO";
  settle();
  EXPECT_EQ(commerceGame_->purchases().at(0).error->code(), 23);  // no receipt to be read
  // The queue file was set aside and kept anew; the receipt's FIFO was only refused.
  EXPECT_TRUE(std::filesystem::is_fifo(queueFile + ".unreadable"));
  EXPECT_TRUE(std::filesystem::is_regular_file(queueFile));
  EXPECT_TRUE(std::filesystem::is_fifo(receipt));
  EXPECT_TRUE(log_->contains("is not a regular file"));

  // The store hands out the receipt again: it replaces the FIFO, and the purchase is confirmed.
  emulator_->store().setReceiptWithheld(false);
  ZorvanSDK::sceneDidBecomeActive();
  ASSERT_TRUE(waitForPurchaseResults(2));
  settle();
  EXPECT_EQ(successes(), 1u);
  EXPECT_TRUE(std::filesystem::is_regular_file(receipt));
  EXPECT_EQ(emulator_->billing().credits(lastStoreTransaction()), 1);
}

TEST_F(PurchaseRecoveryTest, ATamperedQueueFileLosesNoPurchase) {
  startGame();
  failConfirmations(-1);
  ZorvanSDK::purchaseProduct(product("gems_500"), "9", Value{{"slot", "kept"}});
  ASSERT_TRUE(waitForPurchaseResults(1));
  settle();
  const std::string bought = lastStoreTransaction();
  ASSERT_EQ(queue()->transactions().size(), 1u);

  // The device's file is garbage at the next launch; the store's server still keeps the purchase.
  settle();
  std::ofstream(storeKit() + "/transactions.json", std::ios::trunc) << "{\"transactions\": [tampered";
  // And a killed writer's temporary, holding a receipt, lies beside it.
  const std::string leftover = storeKit() + "/.receipt.tmp-a1B2c3";
  std::ofstream(leftover) << "receipt";
  emulator_->clearFaults();
  restartGame();
  ASSERT_TRUE(waitForPurchaseResults(2));
  settle();
  EXPECT_EQ(successes(), 1u);
  EXPECT_EQ(commerceGame_->purchases().back().purchase->appStoreTransaction()->transactionIdentifier, bought);
  EXPECT_EQ(emulator_->billing().credits(bought), 1);
  // Its own properties came with it: the payment's identifier is the store's too.
  EXPECT_EQ(testing::fieldOf(creditedBody(bought), "server_id"), "9");
  EXPECT_EQ(testing::fieldOf(creditedBody(bought), "slot"), "kept");
  EXPECT_TRUE(std::filesystem::exists(storeKit() + "/transactions.json.unreadable"));
  EXPECT_TRUE(log_->contains("set aside"));
  EXPECT_FALSE(std::filesystem::exists(leftover));
}

TEST_F(PurchaseRecoveryTest, WhileAnotherProcessHoldsTheQueuesLockANewPaymentIsRefusedUncharged) {
  startFacade(commerceInfo());
  auto application = platform::Application::current();
  platform::store::PaymentQueue::Options options;
  options.dataDirectory = application->dataDirectoryPath();
  options.bundleIdentifier = "com.example.demo";
  options.address = serviceAddresses().store;
  options.lockWait = std::chrono::milliseconds(100);
  platform::store::PaymentQueue::setDefaultQueue(platform::store::PaymentQueue::create(options));
  ASSERT_TRUE(launch());
  ASSERT_TRUE(initializeAndWait());
  ASSERT_TRUE(runUntil([&] { return timeline_->contains("game.zorvanOnGetProductsWithResult 3 products"); }));
  settle();

  {
    // Another process in the middle of a read-modify-write, for longer than the queue waits.
    auto held = platform::FileLock::acquire(storeKit() + "/transactions.json.lock", std::chrono::seconds(1));
    ASSERT_TRUE(held);
    ZorvanSDK::purchaseProduct(product("gems_100"), "1", std::nullopt);
    ASSERT_TRUE(waitForPurchaseResults(1));
    settle();
  }
  auto refused = commerceGame_->purchases().at(0);
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->domain(), platform::store::StoreError::kDomain);
  EXPECT_TRUE(emulator_->store().purchases().empty());
  EXPECT_TRUE(log_->contains("is held by another process"));

  // Let go, the next purchase goes through.
  advance(std::chrono::seconds(10));
  ZorvanSDK::purchaseProduct(product("gems_100"), "1", std::nullopt);
  ASSERT_TRUE(waitForPurchaseResults(2));
  settle();
  EXPECT_EQ(successes(), 1u);
  EXPECT_EQ(emulator_->store().purchases().size(), 1u);
}

}  // namespace
}  // namespace zorvan
