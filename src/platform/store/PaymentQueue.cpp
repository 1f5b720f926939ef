#include "platform/store/PaymentQueue.h"

#include <algorithm>

#include "platform/application/Application.h"
#include "platform/files/FileSystem.h"
#include "platform/log/LogSink.h"
#include "platform/runtime/ProcessInstance.h"
#include "platform/store/StoreBackend.h"
#include "platform/store/StoreJson.h"

namespace zorvan::platform::store {

namespace {

constexpr std::size_t kMaxQueueFileBytes = 1 << 20;
constexpr const char* kQueueFile = "/transactions.json";

ProcessInstance<PaymentQueue>& defaultInstance() {
  static auto* instance = new ProcessInstance<PaymentQueue>([] {
    auto application = Application::current();
    return PaymentQueue::create(PaymentQueue::Options{application->dataDirectoryPath(),
                                                      application->bundleIdentifier().value_or(""), storeAddress(),
                                                      nullptr});
  });
  return *instance;
}

Value errorJson(const StoreError& error) {
  return Value{{"domain", error.domain}, {"code", error.code}, {"description", error.description}};
}

Value transactionJson(const PaymentTransaction& t) {
  Value json{{"local_id", t.localIdentifier},
             {"product_id", t.payment.productIdentifier},
             {"quantity", t.payment.quantity},
             {"state", static_cast<int>(t.state)}};
  if (t.transactionIdentifier) json["transaction_id"] = *t.transactionIdentifier;
  if (t.transactionDateMs) json["date_ms"] = *t.transactionDateMs;
  if (t.error) json["error"] = errorJson(*t.error);
  if (t.originalTransaction) {
    Value original{{"product_id", t.originalTransaction->payment.productIdentifier}};
    if (t.originalTransaction->transactionIdentifier) original["transaction_id"] = *t.originalTransaction->transactionIdentifier;
    if (t.originalTransaction->transactionDateMs) original["date_ms"] = *t.originalTransaction->transactionDateMs;
    json["original"] = std::move(original);
  }
  return json;
}

// A kept transaction; none when the entry is not one the queue wrote.
TransactionPtr transactionFromJson(const Value& json) {
  if (!json.is_object()) return nullptr;
  auto local = textField(json, "local_id");
  auto product = textField(json, "product_id");
  auto state = integerField(json, "state");
  if (!local || !product || !state) return nullptr;
  if (*state != static_cast<int>(TransactionState::purchased) && *state != static_cast<int>(TransactionState::failed) &&
      *state != static_cast<int>(TransactionState::restored)) {
    return nullptr;
  }
  auto t = std::make_shared<PaymentTransaction>();
  t->localIdentifier = *local;
  t->payment.productIdentifier = *product;
  t->payment.quantity = static_cast<int>(integerField(json, "quantity").value_or(1));
  t->state = static_cast<TransactionState>(*state);
  t->transactionIdentifier = textField(json, "transaction_id");
  t->transactionDateMs = integerField(json, "date_ms");
  if (auto error = json.find("error"); error != json.end() && error->is_object()) {
    t->error = StoreError{textField(*error, "domain").value_or(StoreError::kDomain),
                          integerField(*error, "code").value_or(StoreError::kUnknown),
                          textField(*error, "description").value_or("")};
  }
  if (auto original = json.find("original"); original != json.end() && original->is_object()) {
    auto o = std::make_shared<PaymentTransaction>();
    o->payment.productIdentifier = textField(*original, "product_id").value_or(*product);
    o->state = TransactionState::purchased;
    o->transactionIdentifier = textField(*original, "transaction_id");
    o->transactionDateMs = integerField(*original, "date_ms");
    t->originalTransaction = std::move(o);
  }
  return t;
}

std::uint64_t localNumber(const std::string& id) {
  try {
    return std::stoull(id);
  } catch (...) {
    return 0;
  }
}

}  // namespace

std::shared_ptr<PaymentQueue> PaymentQueue::create(Options options) {
  return std::shared_ptr<PaymentQueue>(new PaymentQueue(std::move(options)));
}

PaymentQueue::PaymentQueue(Options options)
    : options_(std::move(options)),
      directory_(options_.dataDirectory + "/StoreKit"),
      receiptPath_(directory_ + "/receipt"),
      backend_(std::make_shared<StoreBackend>(options_.address, options_.client)) {}

std::shared_ptr<PaymentQueue> PaymentQueue::defaultQueue() { return defaultInstance().get(); }

void PaymentQueue::setDefaultQueue(std::shared_ptr<PaymentQueue> queue) { defaultInstance().set(std::move(queue)); }

void PaymentQueue::onStore(std::function<void(PaymentQueue&)> work) {
  storeExecutor().post([weak = weak_from_this(), work = std::move(work)] {
    if (auto self = weak.lock()) work(*self);
  });
}

void PaymentQueue::beginServerCall() {
  std::lock_guard lock(mutex_);
  ++callsInFlight_;
}

void PaymentQueue::endServerCall() {
  {
    std::lock_guard lock(mutex_);
    --callsInFlight_;
  }
  idle_.notify_all();
}

void PaymentQueue::waitIdle() {
  for (;;) {
    storeExecutor().waitIdle();
    std::unique_lock lock(mutex_);
    if (callsInFlight_ == 0) return;
    idle_.wait(lock, [&] { return callsInFlight_ == 0; });
  }
}

void PaymentQueue::loadOnce() {
  {
    std::lock_guard lock(mutex_);
    if (loaded_) return;
    loaded_ = true;
  }
  std::string error;
  auto text = readRegularFile(directory_ + kQueueFile, kMaxQueueFileBytes, &error);
  if (!text) {
    if (!error.empty()) logSink()->write(LogLevel::error, "Zorvan error: the store's queue cannot be read: " + error);
    return;
  }
  auto json = parseStoreJson(*text);
  const Value* list = arrayField(json, "transactions");
  if (!list) {
    logSink()->write(LogLevel::error, "Zorvan error: the store's queue file is not readable");
    return;
  }
  std::lock_guard lock(mutex_);
  for (const auto& item : *list) {
    if (auto t = transactionFromJson(item)) {
      nextLocalId_ = std::max(nextLocalId_, localNumber(t->localIdentifier) + 1);
      queue_.push_back(std::move(t));
    }
  }
}

void PaymentQueue::persist() {
  Value list = Value::array();
  {
    std::lock_guard lock(mutex_);
    for (const auto& t : queue_) {
      if (t->state == TransactionState::purchased || t->state == TransactionState::failed ||
          t->state == TransactionState::restored) {
        list.push_back(transactionJson(*t));
      }
    }
  }
  std::string error;
  if (!createPrivateDirectories(directory_) ||
      !replaceFileAtomically(directory_ + kQueueFile, Value{{"transactions", list}}.dump(), &error)) {
    logSink()->write(LogLevel::error, "Zorvan error: the store's queue cannot be kept: " + error);
  }
}

void PaymentQueue::writeReceipt(const std::optional<std::string>& receipt) {
  if (!receipt) return;
  std::string error;
  if (!createPrivateDirectories(directory_) || !replaceFileAtomically(receiptPath_, *receipt, &error)) {
    logSink()->write(LogLevel::error, "Zorvan error: the receipt cannot be kept: " + error);
  }
}

PaymentQueue::Observers PaymentQueue::observers() const {
  std::lock_guard lock(mutex_);
  return observers_;
}

void PaymentQueue::notify(const std::vector<TransactionPtr>& transactions, const Observers& to) {
  if (transactions.empty()) return;
  for (const auto& weak : to) {
    if (auto observer = weak.lock()) observer->paymentQueueUpdatedTransactions(transactions);
  }
}

void PaymentQueue::update(const TransactionPtr& transaction, const Observers& to) {
  {
    std::lock_guard lock(mutex_);
    bool replaced = false;
    for (auto& t : queue_) {
      if (t->localIdentifier == transaction->localIdentifier) {
        t = transaction;
        replaced = true;
      }
    }
    if (!replaced) queue_.push_back(transaction);
  }
  persist();
  notify({transaction}, to);
}

std::vector<TransactionPtr> PaymentQueue::transactions() const {
  std::lock_guard lock(mutex_);
  return queue_;
}

void PaymentQueue::addTransactionObserver(const std::shared_ptr<TransactionObserver>& observer) {
  if (!observer) return;
  std::weak_ptr<TransactionObserver> weakObserver = observer;
  onStore([weakObserver](PaymentQueue& queue) {
    queue.loadOnce();
    std::vector<TransactionPtr> pending;
    bool needsReceipt = false;
    {
      std::lock_guard lock(queue.mutex_);
      auto target = weakObserver.lock();
      for (const auto& w : queue.observers_) {
        if (w.lock() == target) return;
      }
      queue.observers_.push_back(weakObserver);
      for (const auto& t : queue.queue_) {
        if (t->state == TransactionState::purchasing) continue;
        pending.push_back(t);
        needsReceipt = needsReceipt || t->state == TransactionState::purchased || t->state == TransactionState::restored;
      }
    }
    if (!needsReceipt) {
      queue.notify(pending, {weakObserver});
      return;
    }
    // Purchases left unfinished are confirmed with the receipt: fetch the latest one first.
    queue.beginServerCall();
    queue.backend_->receipt(queue.options_.bundleIdentifier, [weak = queue.weak_from_this(), weakObserver,
                                                              pending](std::optional<std::string> receipt) {
      auto self = weak.lock();
      if (!self) return;
      self->onStore([weakObserver, pending, receipt](PaymentQueue& q) {
        q.writeReceipt(receipt);
        q.notify(pending, {weakObserver});
        q.endServerCall();
      });
    });
  });
}

void PaymentQueue::removeTransactionObserver(const std::shared_ptr<TransactionObserver>& observer) {
  std::lock_guard lock(mutex_);
  std::erase_if(observers_, [&](const auto& w) {
    auto o = w.lock();
    return !o || o == observer;
  });
}

void PaymentQueue::addPayment(const Payment& payment) {
  onStore([payment](PaymentQueue& queue) {
    queue.loadOnce();
    auto purchasing = std::make_shared<PaymentTransaction>();
    purchasing->payment = payment;
    purchasing->state = TransactionState::purchasing;
    {
      std::lock_guard lock(queue.mutex_);
      purchasing->localIdentifier = std::to_string(queue.nextLocalId_++);
      queue.queue_.push_back(purchasing);
    }
    queue.notify({purchasing}, queue.observers());
    queue.beginServerCall();
    queue.backend_->pay(queue.options_.bundleIdentifier, payment,
                        [weak = queue.weak_from_this(), purchasing](StoreBackend::PaymentOutcome outcome) {
                          auto self = weak.lock();
                          if (!self) return;
                          self->onStore([purchasing, outcome = std::move(outcome)](PaymentQueue& q) {
                            auto next = std::make_shared<PaymentTransaction>(*purchasing);
                            next->state = outcome.state;
                            next->transactionIdentifier = outcome.transactionIdentifier;
                            next->transactionDateMs = outcome.dateMs;
                            next->error = outcome.error;
                            if (outcome.state == TransactionState::purchased) q.writeReceipt(outcome.receipt);
                            q.update(next, q.observers());
                            q.endServerCall();
                          });
                        });
  });
}

void PaymentQueue::finishTransaction(const TransactionPtr& transaction) {
  if (!transaction) return;
  onStore([id = transaction->localIdentifier](PaymentQueue& queue) {
    queue.loadOnce();
    bool removed = false;
    {
      std::lock_guard lock(queue.mutex_);
      removed = std::erase_if(queue.queue_, [&](const TransactionPtr& t) {
                  return t->localIdentifier == id && t->state != TransactionState::purchasing;
                }) > 0;
    }
    if (removed) queue.persist();
  });
}

void PaymentQueue::restoreCompletedTransactions() {
  onStore([](PaymentQueue& queue) {
    queue.loadOnce();
    queue.beginServerCall();
    queue.backend_->restore(queue.options_.bundleIdentifier, [weak = queue.weak_from_this()](StoreBackend::RestoreOutcome outcome) {
      auto self = weak.lock();
      if (!self) return;
      self->onStore([outcome = std::move(outcome)](PaymentQueue& q) {
        auto to = q.observers();
        if (outcome.error) {
          for (const auto& w : to) {
            if (auto o = w.lock()) o->paymentQueueRestoreCompletedTransactionsFailed(*outcome.error);
          }
          q.endServerCall();
          return;
        }
        q.writeReceipt(outcome.receipt);
        std::vector<TransactionPtr> restored;
        {
          std::lock_guard lock(q.mutex_);
          for (const auto& p : outcome.purchases) {
            auto t = std::make_shared<PaymentTransaction>();
            t->localIdentifier = std::to_string(q.nextLocalId_++);
            t->payment.productIdentifier = p.productIdentifier;
            t->state = TransactionState::restored;
            t->transactionIdentifier = p.transactionIdentifier;
            t->transactionDateMs = p.dateMs;
            if (p.originalTransactionIdentifier) {
              auto o = std::make_shared<PaymentTransaction>();
              o->payment.productIdentifier = p.productIdentifier;
              o->state = TransactionState::purchased;
              o->transactionIdentifier = p.originalTransactionIdentifier;
              o->transactionDateMs = p.originalDateMs;
              t->originalTransaction = std::move(o);
            }
            q.queue_.push_back(t);
            restored.push_back(std::move(t));
          }
        }
        q.persist();
        q.notify(restored, to);
        for (const auto& w : to) {
          if (auto o = w.lock()) o->paymentQueueRestoreCompletedTransactionsFinished();
        }
        q.endServerCall();
      });
    });
  });
}

void PaymentQueue::currentStorefront(std::function<void(std::optional<Storefront>)> done) {
  backend_->storefront([done = std::move(done)](std::optional<Storefront> storefront) {
    storeExecutor().post([done, storefront] { done(storefront); });
  });
}

}  // namespace zorvan::platform::store
