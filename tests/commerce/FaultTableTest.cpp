#include <gtest/gtest.h>

#include <zorvan/ZorvanSDK.h>

#include "commerce/CommerceFixture.h"
#include "platform/network/Reachability.h"
#include "platform/store/StoreTypes.h"

namespace zorvan {
namespace {

using emulator::Fault;
using emulator::StoreService;
using testing::CommerceFixture;

constexpr const char* kConfirmations = "/billing-dev/transactions";

// One fault in the middle of a purchase, then a restart of the game over the same data and the
// same store. Whatever happens, a paid purchase ends credited exactly once, unless the billing
// service refused its receipt for good; nothing is ever credited twice.
struct Row {
  const char* fault;
  std::function<void(CommerceFixture&, emulator::Emulator&)> arrange;
  // The first callback: the error's domain and code (an empty domain: no error).
  std::string domain;
  std::int64_t code;
  bool finished;             // the store transaction left the queue
  int creditedAfterRestart;  // the store transaction's credits once the game ran again
};

class FaultTableTest : public CommerceFixture {
 protected:
  static std::vector<Row> rows() {
    const std::string store = platform::store::StoreError::kDomain;
    const std::string ours = kZorvanErrorDomain;
    auto billing = [](Fault fault) {
      return [fault](CommerceFixture&, emulator::Emulator& e) {
        Fault once = fault;
        once.times = 1;
        e.setFault(kConfirmations, once);
      };
    };
    auto outcome = [](StoreService::Outcome o) {
      return [o](CommerceFixture&, emulator::Emulator& e) { e.store().setOutcome(o); };
    };
    return {
        {"player cancels", outcome(StoreService::Outcome::cancelled), store, 2, true, 0},
        {"store fails", outcome(StoreService::Outcome::failed), store, 0, true, 0},
        {"billing 5xx", billing(Fault::error(503, 503, "busy")), ours, 503, false, 1},
        {"billing 4xx with error body", billing(Fault::error(400, 4711, "refused")), ours, 4711, true, 0},
        {"billing 4xx without error body", billing(Fault::answer(404, "<html/>", "text/html")), ours, -1, false, 1},
        {"malformed answer", billing(Fault::malformedBody()), ours, 23, false, 1},
        {"answer without transaction_id", billing(Fault::answer(200, R"({"id":5})")), ours, 23, false, 1},
        {"connection reset", billing(Fault::droppedConnection()), ours, -1, false, 1},
        {"credited, answer lost (reset)", billing(Fault::afterService(Fault::droppedConnection())), ours, -1, false,
         1},
        {"credited, then 5xx", billing(Fault::afterService(Fault::error(503, 503, "busy"))), ours, 503, false, 1},
        {"offline", [](CommerceFixture&, emulator::Emulator&) { platform::setReachabilityOverride(false); }, ours, 9,
         false, 1},
        {"no receipt", [](CommerceFixture&, emulator::Emulator& e) { e.store().setReceiptWithheld(true); }, ours, 23,
         false, 1},
        {"forged receipt", [](CommerceFixture&, emulator::Emulator& e) { e.store().setForgedReceipts(true); }, ours,
         emulator::BillingService::kInvalidReceipt, true, 0},
    };
  }

  void heal() {
    emulator_->clearFaults();
    emulator_->store().setOutcome(StoreService::Outcome::purchased);
    emulator_->store().setReceiptWithheld(false);
    emulator_->store().setForgedReceipts(false);
    platform::setReachabilityOverride(std::nullopt);
  }

  std::optional<std::int64_t> serviceTransactionId(const std::string& storeTransaction) const {
    for (const auto& t : emulator_->billing().transactions()) {
      if (t.storeTransactionId == storeTransaction) return t.id;
    }
    return std::nullopt;
  }
};

TEST_F(FaultTableTest, NoPaidPurchaseIsLostAndNoneIsCreditedTwice) {
  for (const auto& row : rows()) {
    SCOPED_TRACE(row.fault);
    heal();
    startGame();
    row.arrange(*this, *emulator_);
    const auto before = emulator_->store().purchases().size();
    ZorvanSDK::purchaseProduct(product("gems_100"), "1", std::nullopt);
    ASSERT_TRUE(waitForPurchaseResults(1));
    settle();

    auto first = commerceGame_->purchases().at(0);
    ASSERT_TRUE(first.error);
    EXPECT_EQ(first.error->domain(), row.domain);
    EXPECT_EQ(first.error->code(), row.code);
    EXPECT_EQ(first.purchase, nullptr);
    EXPECT_EQ(queue()->transactions().empty(), row.finished);
    const bool paid = emulator_->store().purchases().size() > before;
    const std::string storeTransaction = paid ? lastStoreTransaction() : "";

    heal();
    restartGame();
    if (!row.finished) {
      // Delivered again at the launch and confirmed this time.
      ASSERT_TRUE(waitForPurchaseResults(2));
      auto again = commerceGame_->purchases().at(1);
      ASSERT_FALSE(again.error) << again.error->localizedDescription();
      EXPECT_EQ(again.purchase->appStoreTransaction()->transactionIdentifier, storeTransaction);
      // The service's own id for that store transaction, whether this answer credited it or
      // repeated a lost one.
      EXPECT_EQ(again.purchase->transactionId(), serviceTransactionId(storeTransaction));
    }
    settle();
    EXPECT_TRUE(queue()->transactions().empty());
    EXPECT_EQ(commerceGame_->purchases().size(), row.finished ? 1u : 2u);
    if (paid) {
      EXPECT_EQ(emulator_->billing().credits(storeTransaction), row.creditedAfterRestart);
    }
    EXPECT_EQ(paid, row.code != 2 && row.domain != platform::store::StoreError::kDomain);
  }
}

}  // namespace
}  // namespace zorvan
