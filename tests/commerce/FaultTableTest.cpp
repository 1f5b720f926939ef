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

class FaultTableTest : public CommerceFixture {
 protected:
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
}

}  // namespace
}  // namespace zorvan
