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
#include "platform/log/LogSink.h"
#include "platform/runtime/Clock.h"
#include "platform/network/Reachability.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/StepProbe.h"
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

// A refusal the service gives again for the same receipt: a 4xx status with the service's own
// error body (its integer error code), saying the receipt or the purchase is not valid. 401 (the
// service's own credentials), 408 (a time-out) and 429 (too many requests) say nothing about the
// purchase: they, and anything else, may pass on a later try.
bool isFinalRefusal(const Error& error) {
  const Value& info = error.userInfo();
  if (!info.is_object() || error.code() == -1) return false;
  auto status = info.find(kHttpStatusCodeKey);
  if (status == info.end() || !status->is_number_integer()) return false;
  auto code = status->get<std::int64_t>();
  return code >= 400 && code < 500 && code != 401 && code != 408 && code != 429;
}

// The keys of a confirmation that the library fills itself: the receipt, the product, the
// application and the store transaction. A game property of the same name would make the service
// refuse the purchase, or credit another one.
constexpr const char* kFixedConfirmationKeys[] = {"token", "productId", "packageName", "store_transaction_id"};

// How much of the receipt token the "sdk_purchase_start" event carries (Base64: one byte each).
constexpr std::size_t kPurchaseStartTokenLength = 1024;

// The waits between the confirmations of purchases that the service could not confirm.
constexpr platform::Duration kFirstRetryDelay = std::chrono::seconds(5);
constexpr platform::Duration kLongestRetryDelay = std::chrono::minutes(10);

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
  // The index is built here, on the store's thread, so that a lookup on the game's thread is one probe;
  // it is in place before the game hears of the products, so that getProduct finds what it was told of.
  auto catalog = std::make_shared<const ProductCatalog>(products);
  {
    std::lock_guard lock(productsMutex_);
    catalog_ = std::move(catalog);
  }
  reportProducts(products, std::nullopt);
}

void ZorvanBilling::productsRequestDidFail(platform::store::ProductsRequest&, const platform::store::StoreError& error) {
  logger_->verboseError("productsRequest failed", storeError(error));
  reportProducts(std::nullopt, storeError(error));
}

std::shared_ptr<ZorvanProduct> ZorvanBilling::getProduct(const std::string& identifier) {
  if (!isInitialized()) return nullptr;
  std::lock_guard lock(productsMutex_);
  return catalog_ ? catalog_->find(identifier) : nullptr;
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
  // A text of the game's that is not valid UTF-8 could be neither kept nor sent: its bad bytes
  // become U+FFFD here, so that the payment keeps its own record (its server among it).
  try {
    record = Value::parse(record.dump(-1, ' ', false, Value::error_handler_t::replace));
  } catch (const Value::exception&) {
    record = Value::object();
  }
  storageData_->saveDictionary(record, storeProduct->productIdentifier);
  // The payment's own record, on disk before the payment is: two purchases of one product for two
  // servers are each confirmed for their own server, whenever they are confirmed.
  const std::string paymentId = platform::store::newPaymentIdentifier();
  if (!records()->savePayment(paymentId, record)) {
    logger_->verboseError("the purchase's properties are kept for its product only", std::nullopt);
  }

  configureStore();
  platform::store::PaymentQueue::defaultQueue()->addPayment(
      platform::store::Payment{storeProduct->productIdentifier, 1, paymentId});
}

void ZorvanBilling::observePaymentQueue() {
  configureStore();
  {
    std::lock_guard lock(mutex_);
    networkReturn_ = platform::observeNetworkReturn([weakSelf = weak_from_this()] {
      if (auto self = weakSelf.lock()) self->retryUnconfirmed();
    });
  }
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

std::shared_ptr<PurchaseRecords> ZorvanBilling::records() {
  std::lock_guard lock(mutex_);
  if (!records_) records_ = std::make_shared<PurchaseRecords>(platform::Application::current()->dataDirectoryPath());
  return records_;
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
        handlePurchased(transaction);
        break;
      }
      case TransactionState::restored: {
        auto original = transaction->originalTransaction ? transaction->originalTransaction : transaction;
        if (!original->transactionIdentifier) {
          if (claim(transaction, true)) confirm(transaction, true, false);
          break;
        }
        std::int64_t serviceId = storageData_->loadNSInteger(*original->transactionIdentifier);
        // Confirmed by another process over this data directory: its defaults are not ours.
        if (serviceId == 0) {
          if (auto record = records()->transaction(*original->transactionIdentifier)) serviceId = record->serviceTransactionId;
        }
        auto purchase = std::make_shared<ZorvanPurchase>(serviceId, original);
        finish(transaction);
        reportPurchase(purchase, std::nullopt);
        runCommerceEvents(purchase);
        break;
      }
      case TransactionState::failed:
        records()->forgetPayment(transaction->payment.identifier);
        finish(transaction);
        reportPurchase(nullptr, storeError(transaction->error.value_or(platform::store::StoreError{})));
        break;
      case TransactionState::purchasing:
      case TransactionState::deferred:
        break;
    }
  }
}

void ZorvanBilling::handlePurchased(const TransactionPtr& transaction) {
  if (!claim(transaction, false)) return;
  const auto record = records()->transaction(*transaction->transactionIdentifier);
  if (!record) {
    // Whether it was confirmed or reported already cannot be known now: it waits.
    failedForNow(transaction, Error::make(23, "the purchase records cannot be read now"), false);
    return;
  }
  switch (record->stage) {
    case PurchaseRecords::Stage::reported:
      // The game heard of it in an earlier run; only the store's finish was lost.
      logger_->verbose("purchase reported already: finished without a second confirmation");
      finish(transaction);
      settled(transaction);
      return;
    case PurchaseRecords::Stage::confirmed:
      // Confirmed, but the process ended before the game was told.
      reportConfirmed(transaction, record->serviceTransactionId, false);
      return;
    case PurchaseRecords::Stage::unknown:
      confirm(transaction, false, false);
      return;
  }
}

bool ZorvanBilling::claim(const TransactionPtr& transaction, bool restore) {
  std::lock_guard lock(mutex_);
  auto& confirmation = confirmations_[transaction->localIdentifier];
  // Delivered again while its confirmation or its report is under way: that one goes on.
  if (confirmation.inFlight) return false;
  confirmation.transaction = transaction;
  confirmation.restore = restore;
  confirmation.inFlight = true;
  return true;
}

std::optional<std::string> ZorvanBilling::receiptToken() const {
  auto receipt = platform::store::readAppStoreReceipt();
  if (!receipt || receipt->empty()) return std::nullopt;
  return platform::base64Encode(*receipt);
}

void ZorvanBilling::confirm(const TransactionPtr& transaction, bool restore, bool receiptRefreshed) {
  auto token = receiptToken();
  if (!token && !receiptRefreshed) {
    // The store may have one that the device has not been given yet.
    platform::store::PaymentQueue::defaultQueue()->refreshReceipt(
        [weakSelf = weak_from_this(), transaction, restore](bool) {
          if (auto self = weakSelf.lock()) self->confirm(transaction, restore, true);
        });
    return;
  }
  if (!token) {
    failedForNow(transaction, Error::make(23), false);
    return;
  }
  std::optional<Value> properties;
  if (!restore) {
    // The payment's own properties; the product's record when the payment has none (a purchase
    // made before payments kept theirs, or one whose record could not be written).
    auto kept = records()->paymentProperties(transaction->payment.identifier);
    if (!kept) {
      // Its server may be in there: it waits rather than go out with the product's record.
      failedForNow(transaction, Error::make(23, "the purchase records cannot be read now"), false);
      return;
    }
    properties = std::move(*kept);
  }
  auto request = confirmationRequest(transaction, restore, *token, std::move(properties));
  auto typed = std::dynamic_pointer_cast<ZorvanRequest>(request);
  request->execute([weakSelf = weak_from_this(), typed, transaction, restore, receiptRefreshed](
                       const std::shared_ptr<ZorvanModel>& model, const std::optional<Error>& error) {
    const bool complete = typed ? typed->parsedCompletely().value_or(false) : model != nullptr;
    // The answer's file work (the records) is done on the store's thread, never on the game's.
    platform::store::storeExecutor().post([weakSelf, transaction, restore, receiptRefreshed, model, complete, error] {
      if (auto self = weakSelf.lock()) self->answered(transaction, restore, receiptRefreshed, model, complete, error);
    });
  });
}

std::shared_ptr<ZorvanRequestProtocol> ZorvanBilling::confirmationRequest(const TransactionPtr& transaction,
                                                                          bool restore, const std::string& token,
                                                                          std::optional<Value> properties) {
  const std::string productId = transaction->payment.productIdentifier;
  if (restore) {
    auto account = auth_->getAccount();
    return apiBilling_->restorePurchase(token, account ? account->userGameId() : 0, bundleIdentifier(), productId);
  }
  // The event keeps the token's head only: the whole receipt (megabytes) would go into every
  // sender's offline buffer with it.
  analytics_->trackEvent("sdk_purchase_start", Value{{"purchase_token", token.substr(0, kPurchaseStartTokenLength)}});
  if (!properties) properties = storageData_->loadDictionary(productId);
  if (!properties || !properties->is_object()) properties = Value::object();
  for (const char* key : kFixedConfirmationKeys) {
    if (properties->erase(key) > 0) {
      logger_->verbose(std::string("purchase property \"") + key + "\" dropped: the confirmation's own value is kept");
    }
  }
  // The receipt lists every purchase of the product: naming this one lets the service tell a
  // repeat whose answer was lost from another purchase, so that it credits each once.
  if (transaction->transactionIdentifier) (*properties)["store_transaction_id"] = *transaction->transactionIdentifier;
  return apiBilling_->submitPurchase(productId, bundleIdentifier(), token, *properties);
}

void ZorvanBilling::answered(const TransactionPtr& transaction, bool restore, bool receiptRefreshed,
                             const std::shared_ptr<ZorvanModel>& model, bool answerComplete, std::optional<Error> error) {
  auto confirmation = std::dynamic_pointer_cast<ZorvanModelTransaction>(model);
  if (!error && confirmation && answerComplete) {
    if (restore) {
      if (transaction->transactionIdentifier) {
        storageData_->saveNSInteger(confirmation->modelTransactionId(), *transaction->transactionIdentifier);
      }
      reportConfirmed(transaction, confirmation->modelTransactionId(), true);
    } else {
      confirmed(transaction, confirmation->modelTransactionId());
    }
    return;
  }
  // An answer without the service's transaction id confirms nothing.
  if (!error) error = Error::make(23);
  if (!isFinalRefusal(*error)) {
    failedForNow(transaction, *error, true);
    return;
  }
  if (!receiptRefreshed) {
    // The receipt may be older than the purchase: refused only once a fresh one is refused too.
    logger_->verbose("receipt refused: asking the store for a fresh one");
    platform::store::PaymentQueue::defaultQueue()->refreshReceipt(
        [weakSelf = weak_from_this(), transaction, restore, error = *error](bool received) {
          auto self = weakSelf.lock();
          if (!self) return;
          // Without a fresh receipt the refusal proves nothing: tried again later.
          if (received) {
            self->confirm(transaction, restore, true);
          } else {
            self->failedForNow(transaction, error, false);
          }
        });
    return;
  }
  refused(transaction, *error);
}

void ZorvanBilling::confirmed(const TransactionPtr& transaction, std::int64_t serviceTransactionId) {
  const std::string& storeId = *transaction->transactionIdentifier;
  platform::passStep("billing.confirmed");
  // On disk before the game is told: a kill from here on never confirms or reports it again.
  // Without the mark (a full disk) a restart would not know that the game was told, so the game is
  // not told yet: the purchase waits unfinished and is confirmed again later, the service repeating
  // its answer.
  if (!records()->recordConfirmed(storeId, serviceTransactionId)) {
    failedForNow(transaction, Error::make(23, "the confirmation of the purchase cannot be kept on the device"), true);
    return;
  }
  storageData_->saveNSInteger(serviceTransactionId, storeId);
  platform::passStep("billing.recorded");
  reportConfirmed(transaction, serviceTransactionId, false);
}

void ZorvanBilling::reportConfirmed(const TransactionPtr& transaction, std::int64_t serviceTransactionId, bool restore) {
  auto purchase = std::make_shared<ZorvanPurchase>(serviceTransactionId, transaction);
  platform::dispatchMain([weakSelf = weak_from_this(), purchase, transaction, restore] {
    auto self = weakSelf.lock();
    if (!self) return;
    self->reportPurchase(purchase, std::nullopt);
    self->runCommerceEvents(purchase);
    platform::store::storeExecutor().post([weakSelf, transaction, restore] {
      auto self = weakSelf.lock();
      if (!self) return;
      // Without the "reported" mark the store transaction's finish stands in for it: a finished
      // transaction never comes back. The queue tells the store only once the finish is on disk.
      if (!restore && transaction->transactionIdentifier &&
          !self->records()->recordReported(*transaction->transactionIdentifier, transaction->payment.identifier)) {
        platform::logSink()->write(platform::LogLevel::error,
                                   "Zorvan error: the report of a purchase cannot be recorded; its finish stands in for it");
      }
      platform::passStep("billing.reported");
      self->finish(transaction);
      self->settled(transaction);
    });
  });
}

void ZorvanBilling::refused(const TransactionPtr& transaction, const Error& error) {
  crash_->recordError(error);
  // Refused for good: the store transaction goes, and the game hears why.
  records()->forgetPayment(transaction->payment.identifier);
  finish(transaction);
  settled(transaction);
  platform::dispatchMain([weakSelf = weak_from_this(), error] {
    if (auto self = weakSelf.lock()) self->reportPurchase(nullptr, error);
  });
}

void ZorvanBilling::failedForNow(const TransactionPtr& transaction, const Error& error, bool tellOnMain) {
  crash_->recordError(error);
  bool tell = false;
  {
    std::lock_guard lock(mutex_);
    auto it = confirmations_.find(transaction->localIdentifier);
    if (it != confirmations_.end()) {
      it->second.inFlight = false;
      tell = !it->second.failureTold;
      it->second.failureTold = true;
    }
  }
  scheduleRetry();
  // The game hears of the first failure; the purchase's success follows when a later try confirms it.
  if (!tell) return;
  if (!tellOnMain) {
    reportPurchase(nullptr, error);
    return;
  }
  platform::dispatchMain([weakSelf = weak_from_this(), error] {
    if (auto self = weakSelf.lock()) self->reportPurchase(nullptr, error);
  });
}

void ZorvanBilling::settled(const TransactionPtr& transaction) {
  std::lock_guard lock(mutex_);
  confirmations_.erase(transaction->localIdentifier);
}

void ZorvanBilling::scheduleRetry() {
  platform::Duration delay;
  {
    std::lock_guard lock(mutex_);
    if (retryScheduled_) return;
    retryScheduled_ = true;
    retryDelay_ = retryDelay_ == platform::Duration{} ? kFirstRetryDelay : std::min(retryDelay_ * 2, kLongestRetryDelay);
    delay = retryDelay_;
  }
  platform::RunLoop::main().postAfter(delay, [weakSelf = weak_from_this()] {
    auto self = weakSelf.lock();
    if (!self) return;
    platform::store::storeExecutor().post([weakSelf] {
      auto self = weakSelf.lock();
      if (!self) return;
      {
        std::lock_guard lock(self->mutex_);
        self->retryScheduled_ = false;
      }
      self->retryAll();
    });
  });
}

void ZorvanBilling::retryUnconfirmed() {
  {
    // The game's thread calls it at each activation: nothing is handed on when nothing waits.
    std::lock_guard lock(mutex_);
    bool waiting = false;
    for (const auto& [id, confirmation] : confirmations_) waiting = waiting || !confirmation.inFlight;
    if (!waiting) return;
  }
  platform::store::storeExecutor().post([weakSelf = weak_from_this()] {
    auto self = weakSelf.lock();
    if (!self) return;
    {
      std::lock_guard lock(self->mutex_);
      self->retryDelay_ = platform::Duration{};
    }
    self->retryAll();
  });
}

void ZorvanBilling::retryAll() {
  std::vector<std::pair<TransactionPtr, bool>> due;
  {
    std::lock_guard lock(mutex_);
    for (auto& [id, confirmation] : confirmations_) {
      if (confirmation.inFlight || !confirmation.transaction) continue;
      confirmation.inFlight = true;
      due.emplace_back(confirmation.transaction, confirmation.restore);
    }
  }
  for (const auto& [transaction, restore] : due) confirm(transaction, restore, false);
}

void ZorvanBilling::runCommerceEvents(const std::shared_ptr<ZorvanPurchase>& purchase) {
  CommerceEvents events;
  {
    std::lock_guard lock(mutex_);
    events = commerceEvents_;
  }
  if (events) events(purchase);
}

}  // namespace zorvan
