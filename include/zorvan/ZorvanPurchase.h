#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zorvan {

namespace platform::store {
struct PaymentTransaction;
}

// One completed store purchase with the billing service's transaction id (0 for a restored
// purchase the service never confirmed on this installation). Only the library makes one.
class ZorvanPurchase {
 public:
  // Where the store transaction stands.
  enum class State { purchasing, purchased, failed, restored, deferred };

  ZorvanPurchase(std::int64_t transactionId, std::shared_ptr<const platform::store::PaymentTransaction> transaction);
  ZorvanPurchase() = delete;

  std::shared_ptr<const platform::store::PaymentTransaction> appStoreTransaction() const;
  void setAppStoreTransaction(std::shared_ptr<const platform::store::PaymentTransaction> transaction);
  std::optional<std::int64_t> transactionId() const;
  void setTransactionId(std::optional<std::int64_t> transactionId);

  // The application's store receipt as it is now, in standard Base64; none when there is none.
  std::optional<std::string> getToken() const;

  // What was bought, as plain values, so that a game knows what to grant (a restore or a purchase
  // reported again at a later launch included): none without a store transaction.
  // The store's identifier of the product bought.
  std::optional<std::string> productIdentifier() const;
  // When the store made the transaction.
  std::optional<std::chrono::system_clock::time_point> transactionDate() const;
  std::optional<State> state() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const platform::store::PaymentTransaction> appStoreTransaction_;
  std::optional<std::int64_t> transactionId_;
};

}  // namespace zorvan
