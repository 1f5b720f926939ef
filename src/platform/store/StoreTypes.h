#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorvan::platform::store {

// One product as the store sells it. The price is a decimal text ("0.99"), never a binary
// fraction, so that what the player sees and what the billing service records agree to the cent.
struct Product {
  std::string productIdentifier;
  std::string localizedTitle;
  std::string price;        // plain decimal text: digits with an optional '.' and fraction
  std::string priceLocale;  // locale identifier, optionally with a currency ("en_DE@currency=USD")
  std::string localizedDescription{};
};

struct ProductsResponse {
  std::vector<Product> products;  // in the store's order
  std::vector<std::string> invalidProductIdentifiers;
};

// A store error, passed to the game unchanged.
struct StoreError {
  static constexpr const char* kDomain = "SKErrorDomain";
  static constexpr std::int64_t kUnknown = 0;
  static constexpr std::int64_t kClientInvalid = 1;
  static constexpr std::int64_t kPaymentCancelled = 2;
  static constexpr std::int64_t kCloudServiceNetworkConnectionFailed = 7;

  std::string domain = kDomain;
  std::int64_t code = kUnknown;
  std::string description;
};

struct Payment {
  std::string productIdentifier;
  int quantity = 1;
  // Made on the device (newPaymentIdentifier()) before the payment is kept and sent: the store's
  // server charges each identifier at most once and answers a repeat with the same transaction.
  // The queue makes one for a payment that comes without.
  std::string identifier;
};

// A fresh payment identifier: 32 random hexadecimal digits.
std::string newPaymentIdentifier();

enum class TransactionState { purchasing = 0, purchased = 1, failed = 2, restored = 3, deferred = 4 };

// The state's name as a log line shows it.
const char* describe(TransactionState state);

// One payment as the queue reports it: a snapshot, replaced by a new one on each change.
struct PaymentTransaction {
  // The queue's own handle, also for transactions without a store id: the payment's identifier for
  // a payment, one of the queue's own for a restore.
  std::string localIdentifier;
  Payment payment;
  TransactionState state = TransactionState::purchasing;
  std::optional<std::string> transactionIdentifier;
  std::optional<std::int64_t> transactionDateMs;
  // For a restored transaction, the purchase it restores.
  std::shared_ptr<const PaymentTransaction> originalTransaction;
  std::optional<StoreError> error;  // failed transactions only
};

using TransactionPtr = std::shared_ptr<const PaymentTransaction>;

struct Storefront {
  std::string countryCode;  // three letters, "USA"
  std::string identifier;
};

}  // namespace zorvan::platform::store
