#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <zorvan/Error.h>
#include <zorvan/Value.h>
#include <zorvan/ZorvanApiBillingProtocol.h>

#include "auth/service/ZorvanAuthorizeServiceProtocol.h"
#include "commerce/billing/StoreRequests.h"
#include "core/config/ZorvanBundleProtocol.h"
#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/container/Lazy.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "core/storage/ZorvanStorageDataProtocol.h"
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
// service. A purchased transaction is finished only once the service confirmed it or refused its
// receipt for good (a 4xx answer with the service's error body); after an outage, a 5xx, a
// missing receipt or an unreadable answer it stays in the store's queue, and the store delivers it
// again (at the next launch), so a paid purchase is neither lost nor credited twice.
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

 private:
  using TransactionPtr = platform::store::TransactionPtr;

  using ConfirmationRequest = std::function<std::shared_ptr<ZorvanRequestProtocol>(const std::string& receiptToken)>;

  // Sends the transaction's receipt to the billing service in the request made from it, once
  // while a confirmation of it is under way; the answer goes to submitCallback.
  void confirmWithService(const TransactionPtr& transaction, const ConfirmationRequest& makeRequest);
  void purchasedTransaction(const TransactionPtr& transaction);
  void restoreViaServer(const TransactionPtr& transaction);
  void submitCallback(const std::shared_ptr<ZorvanModel>& model, bool answerComplete, std::optional<Error> error,
                      const TransactionPtr& transaction);
  std::optional<std::string> receiptToken() const;
  void finish(const TransactionPtr& transaction);
  void reportPurchase(const std::shared_ptr<ZorvanPurchase>& purchase, const std::optional<Error>& error);
  void runCommerceEvents(const std::shared_ptr<ZorvanPurchase>& purchase);
  void reportProducts(const std::optional<std::vector<std::shared_ptr<ZorvanProduct>>>& products,
                      const std::optional<Error>& error);
  // Runs the confirmation of a transaction once while one is under way.
  bool beginConfirmation(const TransactionPtr& transaction);
  void endConfirmation(const TransactionPtr& transaction);
  static void configureStore();
  // Has the store's thread make the queued product requests and restores.
  void drainRequests();

  std::atomic<bool> isInitialized_{false};
  StoreRequests requests_;  // locks on its own
  mutable std::mutex mutex_;  // guards the fields below; never held while calling out
  std::optional<double> billingTime_;
  std::optional<std::vector<std::shared_ptr<ZorvanProduct>>> products_;
  std::set<std::string> confirming_;  // local identifiers of transactions being confirmed
  CommerceEvents commerceEvents_;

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
