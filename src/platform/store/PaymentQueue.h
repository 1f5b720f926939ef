#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/HttpClient.h"
#include "platform/store/StoreTypes.h"

namespace zorvan::platform::store {

class StoreBackend;

// Hears the payment queue, on the store's own thread.
class TransactionObserver {
 public:
  virtual ~TransactionObserver() = default;
  virtual void paymentQueueUpdatedTransactions(const std::vector<TransactionPtr>& transactions) = 0;
  virtual void paymentQueueRestoreCompletedTransactionsFinished() {}
  virtual void paymentQueueRestoreCompletedTransactionsFailed(const StoreError& error) { (void)error; }
};

// The application's payment queue. Payments go to the store's server; every change of a
// transaction reaches the observers on the store's thread. A transaction stays in the queue
// until it is finished: unfinished purchases, restores and failures are kept in the application's
// data directory and delivered again when an observer is added in the next process, after the
// receipt was fetched anew. The receipt file is replaced whenever the store hands out a new one.
class PaymentQueue : public std::enable_shared_from_this<PaymentQueue> {
 public:
  struct Options {
    std::string dataDirectory;     // the queue keeps "StoreKit/" inside it
    std::string bundleIdentifier;  // the application the receipt belongs to
    std::string address;           // the store's server
    std::shared_ptr<HttpClient> client;  // none: the process's client
  };

  static std::shared_ptr<PaymentQueue> create(Options options);
  // The running application's queue (its data directory and the store address in effect).
  static std::shared_ptr<PaymentQueue> defaultQueue();
  // Replaces it (tests; a relaunch); none makes the next defaultQueue() a new one.
  static void setDefaultQueue(std::shared_ptr<PaymentQueue> queue);

  // Held weakly. The queue's unfinished transactions follow on the store's thread.
  void addTransactionObserver(const std::shared_ptr<TransactionObserver>& observer);
  void removeTransactionObserver(const std::shared_ptr<TransactionObserver>& observer);
  void addPayment(const Payment& payment);
  // Removes the transaction for good. A transaction still being bought is not finished.
  void finishTransaction(const TransactionPtr& transaction);
  void restoreCompletedTransactions();
  // The storefront of the store's account, on the store's thread; none when it cannot be learned.
  void currentStorefront(std::function<void(std::optional<Storefront>)> done);

  // The unfinished transactions at this moment (any thread).
  std::vector<TransactionPtr> transactions() const;
  // Where the application's receipt is kept.
  const std::string& receiptPath() const { return receiptPath_; }
  // Waits until the store's thread has no work and nothing is on its way from the server (tests).
  void waitIdle();

 private:
  explicit PaymentQueue(Options options);
  using Observers = std::vector<std::weak_ptr<TransactionObserver>>;

  // The store's thread only.
  void loadOnce();
  void persist();
  void writeReceipt(const std::optional<std::string>& receipt);
  void update(const TransactionPtr& transaction, const Observers& to);
  void notify(const std::vector<TransactionPtr>& transactions, const Observers& to);
  Observers observers() const;
  void onStore(std::function<void(PaymentQueue&)> work);
  void beginServerCall();
  void endServerCall();

  const Options options_;
  const std::string directory_;
  const std::string receiptPath_;
  std::shared_ptr<StoreBackend> backend_;

  mutable std::mutex mutex_;  // guards the fields below; never held while calling out
  std::vector<TransactionPtr> queue_;
  Observers observers_;
  bool loaded_ = false;
  std::uint64_t nextLocalId_ = 1;
  int callsInFlight_ = 0;
  std::condition_variable idle_;
};

}  // namespace zorvan::platform::store
