#include "commerce/billing/ZorvanBilling.h"

#include <charconv>
#include <cmath>

#include <zorvan/ZorvanDelegate.h>
#include <zorvan/ZorvanModelTransaction.h>
#include <zorvan/ZorvanProduct.h>
#include <zorvan/ZorvanPurchase.h>
#include <zorvan/ZorvanRequest.h>

#include "core/delegate/GameDelegate.h"
#include "core/settings/ServiceAddresses.h"
#include "platform/application/Application.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/store/AppStoreReceipt.h"
#include "platform/store/StoreBackend.h"
#include "platform/text/Base64.h"
#include "platform/text/CurrencyFormat.h"

namespace zorvan {

namespace {

using platform::store::TransactionState;

constexpr const char* kDefaultTimeout = "4";

// The whole text as a decimal number, without leading blanks; 0 when it is not one.
double timeoutSeconds(const std::string& text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return 0;
  return value;
}

Error storeError(const platform::store::StoreError& error) {
  return Error(error.domain, error.code, Value{{kLocalizedDescriptionKey, error.description}});
}

// A refusal the service will give again for the same receipt: a 4xx status with the service's
// own error body (an integer error code). Anything else may pass on a later try.
bool isPermanentRefusal(const Error& error) {
  const Value& info = error.userInfo();
  if (!info.is_object() || error.code() == -1) return false;
  auto status = info.find(kHttpStatusCodeKey);
  if (status == info.end() || !status->is_number_integer()) return false;
  auto code = status->get<std::int64_t>();
  return code >= 400 && code < 500;
}

std::string bundleIdentifier() { return platform::Application::current()->bundleIdentifier().value_or(""); }

}  // namespace

void ZorvanBilling::configureStore() {
  platform::store::setStoreAddress(serviceAddress(&ServiceAddresses::store));
}

void ZorvanBilling::setCommerceEvents(CommerceEvents commerceEvents) {
  std::lock_guard lock(mutex_);
  commerceEvents_ = std::move(commerceEvents);
}

void ZorvanBilling::reportProducts(const std::optional<std::vector<std::shared_ptr<ZorvanProduct>>>& products,
                                   const std::optional<Error>& error) {
  if (auto game = gameDelegate()) game->zorvanOnGetProductsWithResult(products, error);
}

void ZorvanBilling::reportPurchase(const std::shared_ptr<ZorvanPurchase>& purchase, const std::optional<Error>& error) {
  if (auto game = gameDelegate()) game->zorvanOnPurchaseProductWithResult(purchase, error);
}

void ZorvanBilling::getProducts(const std::optional<Value>& identifiers) {
  if (!isInitialized()) {
    reportProducts(std::nullopt, Error::make(7));
    return;
  }
  std::optional<Value> configured;
  const Value* list = identifiers && !identifiers->is_null() ? &*identifiers : nullptr;
  if (!list) {
    configured = jsonConfig_->getArray("ZorvanBillingProductId");
    if (configured && !configured->is_null()) list = &*configured;
  }
  if (!list) {
    reportProducts(std::nullopt, Error::make(22));
    return;
  }
  // The request is made and sent on the store's thread, where its answer arrives too.
  if (requests_.addProducts(*list)) drainRequests();
}

void ZorvanBilling::drainRequests() {
  platform::store::storeExecutor().post([weakSelf = weak_from_this()] {
    auto self = weakSelf.lock();
    if (!self) return;
    self->requests_.drain(
        [&](std::set<std::string> identifiers) {
          configureStore();
          auto request = platform::store::ProductsRequest::create(std::move(identifiers));
          request->setDelegate(self);
          request->start();
        },
        [] {
          configureStore();
          platform::store::PaymentQueue::defaultQueue()->restoreCompletedTransactions();
        });
  });
}

void ZorvanBilling::productsRequestDidReceiveResponse(platform::store::ProductsRequest&,
                                                      const platform::store::ProductsResponse& response) {
  logger_->verbose("productsRequest...\n");
  if (response.products.empty()) {
    reportProducts(std::nullopt, Error::make(10));
    return;
  }
  std::vector<std::shared_ptr<ZorvanProduct>> products;
  products.reserve(response.products.size());
  for (const auto& p : response.products) {
    products.push_back(std::make_shared<ZorvanProduct>(std::make_shared<const platform::store::Product>(p)));
  }
  reportProducts(products, std::nullopt);
  std::lock_guard lock(mutex_);
  products_ = std::move(products);
}

void ZorvanBilling::productsRequestDidFail(platform::store::ProductsRequest&, const platform::store::StoreError& error) {
  logger_->verboseError("productsRequest failed", storeError(error));
  reportProducts(std::nullopt, storeError(error));
}

std::shared_ptr<ZorvanProduct> ZorvanBilling::getProduct(const std::string& identifier) {
  if (!isInitialized()) return nullptr;
  std::lock_guard lock(mutex_);
  if (!products_) return nullptr;
  for (const auto& product : *products_) {
    auto storeProduct = product->appStoreProduct();
    if (storeProduct && storeProduct->productIdentifier == identifier) return product;
  }
  return nullptr;
}

void ZorvanBilling::purchase(const std::shared_ptr<ZorvanProduct>& product, const Value& properties) {
  if (!isInitialized()) {
    reportPurchase(nullptr, Error::make(7));
    return;
  }
  const double timeout = timeoutSeconds(jsonConfig_->getString("ZorvanBillingTimeout", kDefaultTimeout));
  std::optional<double> billingTime;
  {
    std::lock_guard lock(mutex_);
    billingTime = billingTime_;
  }
  if (billingTime && platform::clock()->secondsSince1970() < *billingTime + timeout) {
    auto text = bundle_->string("delay_billing_msg");
    platform::dispatchMain([router = router_.get(), text] { router->showToastView(text); });
    reportPurchase(nullptr, Error::make(23));
    return;
  }
  auto storeProduct = product ? product->appStoreProduct() : nullptr;
  if (!storeProduct) {
    // No payment can be made without the store's product.
    logger_->verboseError("purchase without a store product", Error::make(23));
    reportPurchase(nullptr, Error::make(23));
    return;
  }
  Value record = properties.is_object() ? properties : Value::object();
  record["af_currency"] = platform::currencyCode(storeProduct->priceLocale);
  record["af_revenue"] = platform::canonicalDecimal(storeProduct->price);
  storageData_->saveDictionary(record, storeProduct->productIdentifier);

  configureStore();
  platform::store::PaymentQueue::defaultQueue()->addPayment(platform::store::Payment{storeProduct->productIdentifier, 1});
}

void ZorvanBilling::observePaymentQueue() {
  configureStore();
  platform::store::PaymentQueue::defaultQueue()->addTransactionObserver(shared_from_this());
}

void ZorvanBilling::restoreCompletedTransactions() {
  if (requests_.addRestore()) drainRequests();
}

void ZorvanBilling::storefrontCountry(std::function<void(const std::optional<std::string>& countryCode)> done) {
  configureStore();
  platform::store::PaymentQueue::defaultQueue()->currentStorefront(
      [done = std::move(done)](const std::optional<platform::store::Storefront>& storefront) {
        done(storefront ? std::optional<std::string>(storefront->countryCode) : std::nullopt);
      });
}

void ZorvanBilling::paymentQueueRestoreCompletedTransactionsFailed(const platform::store::StoreError& error) {
  logger_->verboseError("restoreCompletedTransactions failed", storeError(error));
  reportProducts(std::nullopt, storeError(error));
}

void ZorvanBilling::finish(const TransactionPtr& transaction) {
  platform::store::PaymentQueue::defaultQueue()->finishTransaction(transaction);
}

void ZorvanBilling::paymentQueueUpdatedTransactions(const std::vector<TransactionPtr>& transactions) {
  for (const auto& transaction : transactions) {
    logger_->verbose(std::string("paymentQueue() transactionState: ") + platform::store::describe(transaction->state));
    switch (transaction->state) {
      case TransactionState::purchased: {
        {
          std::lock_guard lock(mutex_);
          billingTime_ = platform::clock()->secondsSince1970();
        }
        purchasedTransaction(transaction);
        break;
      }
      case TransactionState::restored: {
        auto original = transaction->originalTransaction ? transaction->originalTransaction : transaction;
        if (!original->transactionIdentifier) {
          restoreViaServer(transaction);
          break;
        }
        auto purchase = std::make_shared<ZorvanPurchase>(storageData_->loadNSInteger(*original->transactionIdentifier),
                                                         original);
        finish(transaction);
        reportPurchase(purchase, std::nullopt);
        runCommerceEvents(purchase);
        break;
      }
      case TransactionState::failed:
        finish(transaction);
        reportPurchase(nullptr, storeError(transaction->error.value_or(platform::store::StoreError{})));
        break;
      case TransactionState::purchasing:
      case TransactionState::deferred:
        break;
    }
  }
}

std::optional<std::string> ZorvanBilling::receiptToken() const {
  auto receipt = platform::store::readAppStoreReceipt();
  if (!receipt || receipt->empty()) return std::nullopt;
  return platform::base64Encode(*receipt);
}

bool ZorvanBilling::beginConfirmation(const TransactionPtr& transaction) {
  std::lock_guard lock(mutex_);
  return confirming_.insert(transaction->localIdentifier).second;
}

void ZorvanBilling::endConfirmation(const TransactionPtr& transaction) {
  std::lock_guard lock(mutex_);
  confirming_.erase(transaction->localIdentifier);
}

void ZorvanBilling::confirmWithService(const TransactionPtr& transaction, const ConfirmationRequest& makeRequest) {
  if (!beginConfirmation(transaction)) return;
  auto token = receiptToken();
  if (!token) {
    // Left in the queue: the store delivers it again with a receipt.
    endConfirmation(transaction);
    reportPurchase(nullptr, Error::make(23));
    return;
  }
  auto request = makeRequest(*token);
  auto typed = std::dynamic_pointer_cast<ZorvanRequest>(request);
  request->execute([weakSelf = weak_from_this(), typed, transaction](const std::shared_ptr<ZorvanModel>& model,
                                                                     const std::optional<Error>& error) {
    auto self = weakSelf.lock();
    if (!self) return;
    const bool complete = typed ? typed->parsedCompletely().value_or(false) : model != nullptr;
    self->submitCallback(model, complete, error, transaction);
  });
}

void ZorvanBilling::purchasedTransaction(const TransactionPtr& transaction) {
  confirmWithService(transaction, [&](const std::string& token) {
    analytics_->trackEvent("sdk_purchase_start", Value{{"purchase_token", token}});
    const std::string productId = transaction->payment.productIdentifier;
    Value properties = storageData_->loadDictionary(productId).value_or(Value::object());
    if (!properties.is_object()) properties = Value::object();
    // The receipt lists every purchase of the product: naming this one lets the service tell a
    // repeat whose answer was lost from another purchase, so that it credits each once.
    if (transaction->transactionIdentifier) properties["store_transaction_id"] = *transaction->transactionIdentifier;
    return apiBilling_->submitPurchase(productId, bundleIdentifier(), token, properties);
  });
}

void ZorvanBilling::restoreViaServer(const TransactionPtr& transaction) {
  confirmWithService(transaction, [&](const std::string& token) {
    auto account = auth_->getAccount();
    return apiBilling_->restorePurchase(token, account ? account->userGameId() : 0, bundleIdentifier(),
                                        transaction->payment.productIdentifier);
  });
}

void ZorvanBilling::runCommerceEvents(const std::shared_ptr<ZorvanPurchase>& purchase) {
  CommerceEvents events;
  {
    std::lock_guard lock(mutex_);
    events = commerceEvents_;
  }
  if (events) events(purchase);
}

void ZorvanBilling::submitCallback(const std::shared_ptr<ZorvanModel>& model, bool answerComplete,
                                   std::optional<Error> error, const TransactionPtr& transaction) {
  std::shared_ptr<ZorvanPurchase> purchase;
  auto confirmation = std::dynamic_pointer_cast<ZorvanModelTransaction>(model);
  if (!error && confirmation && answerComplete) {
    purchase = std::make_shared<ZorvanPurchase>(confirmation->modelTransactionId(), transaction);
    if (transaction->transactionIdentifier) {
      storageData_->saveNSInteger(confirmation->modelTransactionId(), *transaction->transactionIdentifier);
    }
  } else if (!error) {
    // An answer without the service's transaction id confirms nothing.
    error = Error::make(23);
  }
  if (error) crash_->recordError(*error);
  // Finished once confirmed or refused for good; otherwise the store delivers it again.
  if (purchase || isPermanentRefusal(*error)) finish(transaction);
  endConfirmation(transaction);
  reportPurchase(purchase, error);
  if (purchase) runCommerceEvents(purchase);
}

}  // namespace zorvan
