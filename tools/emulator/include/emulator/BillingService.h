#pragma once

#include <cstdint>
#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "emulator/AccountService.h"
#include "emulator/StoreService.h"

namespace zorvan::emulator {

// The publisher's billing service ("<base>/billing/" and "<base>/billing-dev/"): purchase
// confirmations, restores, the lookup of a transaction and web-store orders. A confirmation or a
// restore must carry a receipt the store signed for the package: anything else is refused with
// 400 and the services' error body. Each store purchase the receipt lists is credited at most
// once. A confirmation names its store transaction ("store_transaction_id"), which the receipt
// must list; a restore names none (the store gave none) and credits the newest purchase of the
// product not credited yet. A request for a purchase credited already repeats one whose answer
// was lost: it gets the same transaction id again and credits nothing. The credits of every store
// transaction are counted, so that a test sees a purchase lost (0) or credited twice (2).
class BillingService final : public Service {
 public:
  struct Transaction {
    std::int64_t id = 0;
    std::string productId;
    std::string packageName;
    std::string token;
    bool isTest = false;
    bool restored = false;  // credited through a restore
    int repeats = 0;        // requests answered again without a credit
    std::string storeTransactionId;  // the store purchase it credits
    Json body;  // the whole request that credited it, as received
  };
  struct Order {
    std::int64_t id = 0;  // the order's own id: the pay station's "foreigninvoice"
    std::int64_t userGameId = 0;
    std::string productId;
    std::string paymentToken;
    Json body;
  };

  // Orders carry the session token in their address, checked against the account service.
  static constexpr std::int64_t kInvalidReceipt = 21002;
  static constexpr std::int64_t kWrongPackage = 21003;
  static constexpr std::int64_t kNoSuchPurchase = 21004;

  BillingService(std::shared_ptr<const AccountService> accounts, std::shared_ptr<const StoreService> store);

  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;

  std::vector<Transaction> transactions() const;
  std::vector<Order> orders() const;
  // The order that was given this payment token, if any.
  std::optional<Order> orderOfPaymentToken(const std::string& paymentToken) const;
  // How often the store transaction was credited, by a confirmation or a restore.
  int credits(const std::string& storeTransactionId) const;

 private:
  Response submit(const Request& request);
  Response restore(const Request& request);
  Response confirm(const Request& request, bool restore);
  Response check(const Request& request);
  Response order(const Request& request);
  // The verified receipt of a confirmation or restore, or the refusal to answer.
  std::variant<StoreService::ReceiptContent, Response> receiptOf(const Json& body) const;
  // The purchase of the receipt a request is about: the one it names, else (restores) the newest
  // one of the product not credited yet, else the newest one of the product.
  const StoreService::Purchase* chooseLocked(const StoreService::ReceiptContent& receipt, const std::string& productId,
                                             const std::optional<std::string>& storeTransactionId) const;
  Transaction& transactionOfLocked(const StoreService::Purchase& purchase);

  std::shared_ptr<const AccountService> accounts_;
  std::shared_ptr<const StoreService> store_;
  std::map<std::string, int> credits_;
  mutable std::mutex mutex_;
  std::vector<Transaction> transactions_;
  std::vector<Order> orders_;
  std::int64_t nextId_ = 70001;
  std::int64_t nextOrderId_ = 5001;
};

}  // namespace zorvan::emulator
