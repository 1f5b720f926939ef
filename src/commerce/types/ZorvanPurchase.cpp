/*
 * Pairs a store transaction with a numeric transaction id and derives the product, date and state
 * from the transaction on request. These readers work on their own copy of the shared pointer, so
 * the transaction stays alive even if it is replaced meanwhile. The token comes from the app's
 * receipt instead of the transaction.
 */
#include <zorvan/ZorvanPurchase.h>

#include "platform/store/AppStoreReceipt.h"
#include "platform/store/StoreTypes.h"
#include "platform/text/Base64.h"

namespace zorvan {

ZorvanPurchase::ZorvanPurchase(std::int64_t transactionId,
                               std::shared_ptr<const platform::store::PaymentTransaction> transaction)
    : appStoreTransaction_(std::move(transaction)), transactionId_(transactionId) {}

std::shared_ptr<const platform::store::PaymentTransaction> ZorvanPurchase::appStoreTransaction() const {
  std::lock_guard lock(mutex_);
  return appStoreTransaction_;
}

void ZorvanPurchase::setAppStoreTransaction(std::shared_ptr<const platform::store::PaymentTransaction> transaction) {
  std::lock_guard lock(mutex_);
  appStoreTransaction_ = std::move(transaction);
}

std::optional<std::int64_t> ZorvanPurchase::transactionId() const {
  std::lock_guard lock(mutex_);
  return transactionId_;
}

void ZorvanPurchase::setTransactionId(std::optional<std::int64_t> transactionId) {
  std::lock_guard lock(mutex_);
  transactionId_ = transactionId;
}

// Needs no lock because it touches no member. The receipt is read anew on each call, so the token
// can change once the receipt does.
std::optional<std::string> ZorvanPurchase::getToken() const {
  auto receipt = platform::store::readAppStoreReceipt();
  if (!receipt) return std::nullopt;
  return platform::base64Encode(*receipt);
}

}  // namespace zorvan

namespace zorvan {

std::optional<std::string> ZorvanPurchase::productIdentifier() const {
  auto transaction = appStoreTransaction();
  if (!transaction) return std::nullopt;
  return transaction->payment.productIdentifier;
}

std::optional<std::chrono::system_clock::time_point> ZorvanPurchase::transactionDate() const {
  auto transaction = appStoreTransaction();
  // None can mean either that there is no transaction or that the transaction carries no date.
  if (!transaction || !transaction->transactionDateMs) return std::nullopt;
  // The stored value counts milliseconds from the clock's epoch: 1500 becomes one and a half
  // seconds after it.
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(*transaction->transactionDateMs));
}

std::optional<ZorvanPurchase::State> ZorvanPurchase::state() const {
  auto transaction = appStoreTransaction();
  if (!transaction) return std::nullopt;
  // There is no default case, so compilers that check enum switches can point out a state added
  // later; a value outside the list ends in none below.
  switch (transaction->state) {
    case platform::store::TransactionState::purchasing: return State::purchasing;
    case platform::store::TransactionState::purchased: return State::purchased;
    case platform::store::TransactionState::failed: return State::failed;
    case platform::store::TransactionState::restored: return State::restored;
    case platform::store::TransactionState::deferred: return State::deferred;
  }
  return std::nullopt;
}

}  // namespace zorvan
