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

std::optional<std::string> ZorvanPurchase::getToken() const {
  auto receipt = platform::store::readAppStoreReceipt();
  if (!receipt) return std::nullopt;
  return platform::base64Encode(*receipt);
}

}  // namespace zorvan
