#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>

#include <zorvan/ZorvanSDK.h>

#include "commerce/CommerceFixture.h"
#include "platform/files/FileFaults.h"
#include "platform/network/Reachability.h"
#include "platform/runtime/StepProbe.h"
#include "platform/store/StoreTypes.h"

namespace zorvan {
namespace {

using emulator::Fault;
using emulator::StoreService;
using testing::CommerceFixture;

constexpr const char* kConfirmations = "/billing-dev/transactions";
constexpr const char* kPayments = "/store/payments";

// One fault in the middle of a purchase; the game runs on, then starts again over the same data and
// the same store. Whatever happens, a paid purchase ends credited exactly once, to the server named
// at the purchase, and the game hears its success exactly once, unless the store never charged or
// the billing service refused the receipt for good (even once it was fresh).
struct Row {
  const char* fault;
  std::function<void(CommerceFixture&, emulator::Emulator&)> arrange;
  // The first outcome the game hears: an error's domain and code, or none for the success.
  std::optional<std::pair<std::string, std::int64_t>> firstError;
  bool refused = false;  // finished without a credit
};

// The device's own failure: its disk is full from a moment on (every write of the purchase road's
// files fails with ENOSPC) until it has room again.
std::atomic<bool> diskFull{false};
std::atomic<const char*> fillAtStep{nullptr};

void fillAtWatchedStep(const char* step) {
  const char* at = fillAtStep.load();
  if (at && std::strcmp(step, at) == 0) diskFull = true;
}

int fullDisk(platform::FileOperation operation, const std::string& path) {
  const bool ours = path.find("/Purchases/") != std::string::npos || path.find("/StoreKit/") != std::string::npos;
  return operation == platform::FileOperation::write && ours && diskFull ? ENOSPC : 0;
}

class FaultTableTest : public CommerceFixture {
 protected:
  void SetUp() override {
    CommerceFixture::SetUp();
    platform::setFileFault(fullDisk);
    platform::setStepWatcher(fillAtWatchedStep);
  }
  void TearDown() override {
    diskFull = false;
    fillAtStep = nullptr;
    CommerceFixture::TearDown();
    platform::setStepWatcher(nullptr);
    platform::setFileFault(nullptr);
  }

  static std::vector<Row> rows() {
    const std::string store = platform::store::StoreError::kDomain;
    const std::string ours = kZorvanErrorDomain;
    auto on = [](const char* path, Fault fault, int times = 1) {
      return [path, fault, times](CommerceFixture&, emulator::Emulator& e) {
        Fault limited = fault;
        limited.times = times;
        e.setFault(path, limited);
      };
    };
    auto outcome = [](StoreService::Outcome o) {
      return [o](CommerceFixture&, emulator::Emulator& e) { e.store().setOutcome(o); };
    };
    using Error = std::pair<std::string, std::int64_t>;
    return {
        // First: no earlier purchase left the device a receipt of the application.
        {"no receipt", [](CommerceFixture&, emulator::Emulator& e) { e.store().setReceiptWithheld(true); },
         Error{ours, 23}},
        {"player cancels", outcome(StoreService::Outcome::cancelled), Error{store, 2}, true},
        {"store fails", outcome(StoreService::Outcome::failed), Error{store, 0}, true},
        // The payment goes again under its identifier: the store answers with what it did.
        {"store charged, its answer lost", on(kPayments, Fault::afterService(Fault::droppedConnection())), std::nullopt},
        {"store charged, then 503", on(kPayments, Fault::afterService(Fault::error(503, 503, "busy"))), std::nullopt},
        {"payment lost before the store", on(kPayments, Fault::droppedConnection()), std::nullopt},
        {"billing 5xx", on(kConfirmations, Fault::error(503, 503, "busy")), Error{ours, 503}},
        {"billing 401 with error body", on(kConfirmations, Fault::error(401, 4011, "who")), Error{ours, 4011}},
        {"billing 408 with error body", on(kConfirmations, Fault::error(408, 4081, "late")), Error{ours, 4081}},
        {"billing 429 with error body", on(kConfirmations, Fault::error(429, 4291, "slow down")), Error{ours, 4291}},
        {"billing 4xx with error body, then the fresh receipt passes", on(kConfirmations, Fault::error(400, 4711, "no")),
         std::nullopt},
        {"billing 4xx with error body for the fresh receipt too", on(kConfirmations, Fault::error(400, 4711, "no"), 2),
         Error{ours, 4711}, true},
        {"billing 4xx without error body", on(kConfirmations, Fault::answer(404, "<html/>", "text/html")),
         Error{ours, -1}},
        {"malformed answer", on(kConfirmations, Fault::malformedBody()), Error{ours, 23}},
        {"answer without transaction_id", on(kConfirmations, Fault::answer(200, R"({"id":5})")), Error{ours, 23}},
        {"connection reset", on(kConfirmations, Fault::droppedConnection()), Error{ours, -1}},
        {"credited, answer lost (reset)", on(kConfirmations, Fault::afterService(Fault::droppedConnection())),
         Error{ours, -1}},
        {"credited, then 5xx", on(kConfirmations, Fault::afterService(Fault::error(503, 503, "busy"))),
         Error{ours, 503}},
        {"offline when the store answers",
         [](CommerceFixture&, emulator::Emulator& e) {
           e.setRequestObserver([](const emulator::Request& r) {
             if (r.path == kPayments) platform::setReachabilityOverride(false);
           });
         },
         Error{ours, 9}},
        {"stale receipt", [](CommerceFixture&, emulator::Emulator& e) { e.store().setReceiptLag(true); }, std::nullopt},
        // A refusal proves nothing while the receipt could not be refreshed.
        {"stale receipt, no fresh one to be had",
         [](CommerceFixture&, emulator::Emulator& e) {
           e.store().setReceiptLag(true);
           e.setFault("/store/receipt", Fault::error(503, 503, "busy"));
         },
         Error{ours, emulator::BillingService::kNoSuchPurchase}},
        {"forged receipt", [](CommerceFixture&, emulator::Emulator& e) { e.store().setForgedReceipts(true); },
         Error{ours, emulator::BillingService::kInvalidReceipt}, true},
    };
  }

  void heal() {
    diskFull = false;
    fillAtStep = nullptr;
    emulator_->setRequestObserver(nullptr);
    emulator_->clearFaults();
    emulator_->store().setOutcome(StoreService::Outcome::purchased);
    emulator_->store().setReceiptWithheld(false);
    emulator_->store().setReceiptLag(false);
    emulator_->store().setForgedReceipts(false);
    platform::setReachabilityOverride(std::nullopt);
  }

  std::optional<std::int64_t> serviceTransactionId(const std::string& storeTransaction) const {
    for (const auto& t : emulator_->billing().transactions()) {
      if (t.storeTransactionId == storeTransaction) return t.id;
    }
    return std::nullopt;
  }
  std::size_t successes() const {
    std::size_t n = 0;
    for (const auto& r : commerceGame_->purchases()) n += r.purchase ? 1 : 0;
    return n;
  }

  // The store's books and the device's queue file tell one story: every purchase the file holds
  // unfinished is one the store still keeps unfinished (the device's safety net), and the store
  // keeps none the file does not know (finished there, it waits for the store to hear of it).
  void expectStoreAndDeviceAgree() {
    std::set<std::string> onDevice, unfinishedOnDevice, unfinishedInStore;
    std::ifstream in(queue()->queueFilePath());
    const Value file = Value::parse(in, nullptr, false);
    const Value entries = testing::fieldOf(file, "transactions");
    for (const auto& entry : entries.is_array() ? entries : Value::array()) {
      const Value id = testing::fieldOf(entry, "transaction_id");
      if (!id.is_string()) continue;
      onDevice.insert(id.get<std::string>());
      if (testing::fieldOf(entry, "finished") != true) unfinishedOnDevice.insert(id.get<std::string>());
    }
    for (const auto& p : emulator_->store().unfinished("com.example.demo")) unfinishedInStore.insert(p.transactionId);
    for (const auto& id : unfinishedOnDevice) EXPECT_TRUE(unfinishedInStore.count(id)) << id << " finished in the store only";
    for (const auto& id : unfinishedInStore) EXPECT_TRUE(onDevice.count(id)) << id << " unknown to the device";
  }

  // After the restart: nothing unfinished anywhere, the purchase credited once to server "7", and
  // the game told of its success once.
  void expectCreditedAndReportedOnce(const std::string& storeTransaction) {
    EXPECT_TRUE(queue()->transactions().empty());
    EXPECT_TRUE(emulator_->store().unfinished("com.example.demo").empty());
    expectStoreAndDeviceAgree();
    EXPECT_EQ(emulator_->billing().credits(storeTransaction), 1);
    // Told once of the success: at once, or at the launch that confirmed it.
    ASSERT_EQ(successes(), 1u);
    auto success = commerceGame_->purchases().back();
    EXPECT_EQ(success.purchase->appStoreTransaction()->transactionIdentifier, storeTransaction);
    // The service's own id for that store transaction, whether this answer credited it or repeated
    // a lost one.
    EXPECT_EQ(success.purchase->transactionId(), serviceTransactionId(storeTransaction));
    for (const auto& t : emulator_->billing().transactions()) {
      if (t.storeTransactionId != storeTransaction) continue;
      EXPECT_EQ(testing::fieldOf(t.body, "server_id"), "7");
      EXPECT_EQ(testing::fieldOf(t.body, "level"), 3);
    }
  }
};

TEST_F(FaultTableTest, NoPaidPurchaseIsLostCreditedTwiceOrReportedTwice) {
  for (const auto& row : rows()) {
    SCOPED_TRACE(row.fault);
    heal();
    startGame();
    row.arrange(*this, *emulator_);
    const auto before = emulator_->store().purchases().size();
    ZorvanSDK::purchaseProduct(product("gems_100"), "7", Value{{"level", 3}});
    ASSERT_TRUE(waitForPurchaseResults(1));
    settle();

    auto first = commerceGame_->purchases().at(0);
    if (row.firstError) {
      ASSERT_TRUE(first.error);
      EXPECT_EQ(first.error->domain(), row.firstError->first);
      EXPECT_EQ(first.error->code(), row.firstError->second);
      EXPECT_EQ(first.purchase, nullptr);
    } else {
      ASSERT_FALSE(first.error) << first.error->localizedDescription();
    }
    // Unfinished exactly when the game has not heard the end of it yet.
    EXPECT_EQ(queue()->transactions().empty(), !row.firstError || row.refused);
    const bool paid = emulator_->store().purchases().size() > before;
    EXPECT_EQ(emulator_->store().purchases().size(), before + (paid ? 1 : 0)) << "charged twice";
    const std::string storeTransaction = paid ? lastStoreTransaction() : "";

    heal();
    restartGame();
    settle();
    EXPECT_TRUE(queue()->transactions().empty());
    EXPECT_TRUE(emulator_->store().unfinished("com.example.demo").empty());
    if (row.refused) {
      EXPECT_EQ(commerceGame_->purchases().size(), 1u);
      if (paid) {
        EXPECT_EQ(emulator_->billing().credits(storeTransaction), 0);
      }
      continue;
    }
    ASSERT_TRUE(paid);
    expectCreditedAndReportedOnce(storeTransaction);
  }
}

// The disk fills at one step of a purchase and has room again a while later, while the game runs;
// then the game starts again. The game hears what happened once, the store is never told of a
// finish the device did not keep, and the purchase ends credited and reported once.
TEST_F(FaultTableTest, AFullDiskLosesNoPurchaseAndReportsNoneTwice) {
  using Error = std::pair<std::string, std::int64_t>;
  const std::string ours = kZorvanErrorDomain;
  const struct {
    const char* when;
    std::function<void(emulator::Emulator&)> arrange;
    std::optional<Error> firstError;
  } rows[] = {
      {"when \"confirmed\" is written", [](emulator::Emulator&) { fillAtStep = "billing.confirmed"; }, Error{ours, 23}},
      {"when \"reported\" is written", [](emulator::Emulator&) { fillAtStep = "billing.recorded"; }, std::nullopt},
      {"when the store's finish is written", [](emulator::Emulator&) { fillAtStep = "billing.reported"; }, std::nullopt},
      // After the rows above, the lagging receipt holds their purchases: the service refuses it,
      // the fresh one arrives but cannot be written, so the refusal proves nothing.
      {"when the fresh receipt is written",
       [](emulator::Emulator& e) {
         e.store().setReceiptLag(true);
         e.setRequestObserver([](const emulator::Request& r) {
           if (r.path == "/store/receipt") diskFull = true;
         });
       },
       Error{ours, emulator::BillingService::kNoSuchPurchase}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.when);
    heal();
    startGame();
    row.arrange(*emulator_);
    const auto before = emulator_->store().purchases().size();
    ZorvanSDK::purchaseProduct(product("gems_100"), "7", Value{{"level", 3}});
    ASSERT_TRUE(waitForPurchaseResults(1));
    settle();
    ASSERT_TRUE(diskFull);
    auto first = commerceGame_->purchases().at(0);
    if (row.firstError) {
      ASSERT_TRUE(first.error);
      EXPECT_EQ(first.error->domain(), row.firstError->first);
      EXPECT_EQ(first.error->code(), row.firstError->second);
    } else {
      ASSERT_FALSE(first.error) << first.error->localizedDescription();
    }
    // Unfinished on the device and in the store alike: nothing of it is settled while the disk is full.
    EXPECT_EQ(queue()->transactions().size(), 1u);
    expectStoreAndDeviceAgree();
    ASSERT_EQ(emulator_->store().purchases().size(), before + 1);
    const std::string storeTransaction = lastStoreTransaction();

    // Room again; the game goes on for a minute and becomes active.
    heal();
    ZorvanSDK::sceneDidBecomeActive();
    advance(std::chrono::seconds(60));
    settle();
    expectStoreAndDeviceAgree();
    EXPECT_EQ(successes(), 1u);

    restartGame();
    settle();
    expectCreditedAndReportedOnce(storeTransaction);
    EXPECT_EQ(emulator_->store().purchases().size(), before + 1) << "charged twice";
  }
}

}  // namespace
}  // namespace zorvan
