#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <map>
#include <string>
#include <vector>

#include <zorvan/Error.h>
#include <zorvan/Value.h>
#include <zorvan/ZorvanApiBillingProtocol.h>

#include "auth/service/ZorvanAuthorizeServiceProtocol.h"
#include "commerce/billing/ProductCatalog.h"
#include "commerce/billing/PurchaseRecords.h"
#include "commerce/billing/StoreRequests.h"
#include "core/config/ZorvanBundleProtocol.h"
#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/container/Lazy.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "core/storage/ZorvanStorageDataProtocol.h"
#include "platform/runtime/Clock.h"
#include "platform/store/PaymentQueue.h"
#include "platform/store/ProductsRequest.h"
#include "presentation/router/ZorvanRouterProtocol.h"
#include "telemetry/analytics/ZorvanAnalytics.h"
#include "telemetry/crash/ZorvanCrashReportProtocol.h"

namespace zorvan {

class ZorvanProduct;
class ZorvanPurchase;
class ZorvanModel;

// Sells the game's products through the store and confirms each purchase with the billing
// service, so that a paid purchase is never lost, never credited twice, credited to the game server
// named at the purchase, and reported to the game exactly once:
// - Each payment carries its own properties record (by its identifier), kept before it is sent.
// - A purchased transaction is confirmed with the receipt read anew. A refusal of a receipt that
//   may be stale (the service does not hold the transaction) brings a receipt refresh and one more
//   confirmation; only a refusal of the fresh receipt is final.
// - Final are only the service's refusals of the receipt or the purchase: a 4xx answer, other than
//   401, 408 and 429, with the service's error body. Anything else (those three, a 5xx, a transport
//   failure, an offline device, a malformed answer, one without the transaction id, no receipt)
//   leaves the transaction unfinished: it is confirmed again when the network comes back, when the
//   game becomes active, after a growing delay, and at the next launch; never two at once.
// - The service's transaction id and the confirmed state are on disk before the game is told, and
//   the told state before the store transaction is finished; a transaction that comes back after
//   it was reported is finished without a second confirmation or a second success.
class ZorvanBilling : public platform::store::TransactionObserver,
                      public platform::store::ProductsRequestDelegate,
                      public std::enable_shared_from_this<ZorvanBilling> {
 public:
  using CommerceEvents = std::function<void(const std::shared_ptr<ZorvanPurchase>& purchase)>;

  ZorvanBilling() = default;

  // Product identifiers given by the game, or none for the configured list.
  virtual void getProducts(const std::optional<Value>& identifiers);
  virtual std::shared_ptr<ZorvanProduct> getProduct(const std::string& identifier);
  // The facade's purchase task calls it; refusals reach the game on that thread.
  virtual void purchase(const std::shared_ptr<ZorvanProduct>& product, const Value& properties);
  // Becomes the store payment queue's transaction observer (the launch hook).
  virtual void observePaymentQueue();
  // Asks the store to restore completed transactions; they come back through the observer. Like a
  // product request, the request itself is made on the store's thread.
  virtual void restoreCompletedTransactions();

  // The country code of the store's storefront, or none, on the store's thread.
  virtual void storefrontCountry(std::function<void(const std::optional<std::string>& countryCode)> done);

  // True once the launch hook installed the store observer.
  bool isInitialized() const { return isInitialized_.load(); }
  void setIsInitialized(bool value) { isInitialized_.store(value); }
  // The facade's commerce-event step, run after a confirmed or restored purchase was reported.
  void setCommerceEvents(CommerceEvents commerceEvents);

  // The store's callbacks, on the store's thread.
  void productsRequestDidReceiveResponse(platform::store::ProductsRequest& request,
                                         const platform::store::ProductsResponse& response) override;
  void productsRequestDidFail(platform::store::ProductsRequest& request,
                              const platform::store::StoreError& error) override;
  void paymentQueueUpdatedTransactions(const std::vector<platform::store::TransactionPtr>& transactions) override;
  void paymentQueueRestoreCompletedTransactionsFailed(const platform::store::StoreError& error) override;

  // Confirms again, now, every purchase whose confirmation failed (the game became active).
  virtual void retryUnconfirmed();

 private:
  using TransactionPtr = platform::store::TransactionPtr;

  // A transaction being confirmed with the service, from its delivery until it is finished.
  struct Confirmation {
    TransactionPtr transaction;
    bool restore = false;        // a restored transaction without identifier: "transactions/restore"
    bool inFlight = false;       // at most one confirmation of a transaction at a time
    bool failureTold = false;    // the game heard of a failure of it already (once per process)
  };

  // The steps of a confirmation, on the store's thread.
  void handlePurchased(const TransactionPtr& transaction);
  // Marks the transaction as being handled; false when it is already (delivered again meanwhile).
  bool claim(const TransactionPtr& transaction, bool restore);
  void confirm(const TransactionPtr& transaction, bool restore, bool receiptRefreshed);
  // `properties`: the payment's own, or none for the product's record.
  std::shared_ptr<ZorvanRequestProtocol> confirmationRequest(const TransactionPtr& transaction, bool restore,
                                                             const std::string& receiptToken,
                                                             std::optional<Value> properties);
  void answered(const TransactionPtr& transaction, bool restore, bool receiptRefreshed,
                const std::shared_ptr<ZorvanModel>& model, bool answerComplete, std::optional<Error> error);
  void confirmed(const TransactionPtr& transaction, std::int64_t serviceTransactionId);
  // Tells the game of a confirmed purchase (on the main queue), then records that it was told and
  // finishes the store transaction.
  void reportConfirmed(const TransactionPtr& transaction, std::int64_t serviceTransactionId, bool restore);
  void refused(const TransactionPtr& transaction, const Error& error);
  void failedForNow(const TransactionPtr& transaction, const Error& error, bool tellOnMain);
  void scheduleRetry();
  void retryAll();
  void settled(const TransactionPtr& transaction);

  std::optional<std::string> receiptToken() const;
  void finish(const TransactionPtr& transaction);
  void reportPurchase(const std::shared_ptr<ZorvanPurchase>& purchase, const std::optional<Error>& error);
  void runCommerceEvents(const std::shared_ptr<ZorvanPurchase>& purchase);
  void reportProducts(const std::optional<std::vector<std::shared_ptr<ZorvanProduct>>>& products,
                      const std::optional<Error>& error);
  std::shared_ptr<PurchaseRecords> records();
  static void configureStore();
  // Has the store's thread make the queued product requests and restores.
  void drainRequests();

  std::atomic<bool> isInitialized_{false};
  StoreRequests requests_;  // locks on its own
  mutable std::mutex mutex_;  // guards the fields below; never held while calling out
  std::optional<double> billingTime_;
  std::map<std::string, Confirmation> confirmations_;  // by the transaction's local identifier
  platform::Duration retryDelay_{};
  bool retryScheduled_ = false;
  std::shared_ptr<PurchaseRecords> records_;
  std::shared_ptr<void> networkReturn_;
  CommerceEvents commerceEvents_;
  mutable std::mutex productsMutex_;  // guards catalog_ alone, so a lookup never waits behind the rest
  std::shared_ptr<const ProductCatalog> catalog_;  // the last non-empty product list

  Lazy<ZorvanApiBillingProtocol> apiBilling_;
  Lazy<ZorvanLoggerProtocol> logger_;
  Lazy<ZorvanCrashReportProtocol> crash_;
  Lazy<ZorvanJsonConfigProtocol> jsonConfig_;
  Lazy<ZorvanStorageDataProtocol> storageData_;
  Lazy<ZorvanBundleProtocol> bundle_;
  Lazy<ZorvanRouterProtocol> router_;
  Lazy<ZorvanAuthorizeServiceProtocol> auth_;
  Lazy<ZorvanAnalytics> analytics_;
};

}  // namespace zorvan
