#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <zorvan/Value.h>

#include "platform/files/LockedJsonFile.h"
#include "platform/http/HttpClient.h"
#include "platform/runtime/Clock.h"
#include "platform/store/StoreBackend.h"
#include "platform/store/StoreTypes.h"

namespace zorvan::platform {
class ProcessPresence;
}

namespace zorvan::platform::store {

// Hears the payment queue, on the store's own thread.
class TransactionObserver {
 public:
  virtual ~TransactionObserver() = default;
  virtual void paymentQueueUpdatedTransactions(const std::vector<TransactionPtr>& transactions) = 0;
  virtual void paymentQueueRestoreCompletedTransactionsFinished() {}
  virtual void paymentQueueRestoreCompletedTransactionsFailed(const StoreError& error) { (void)error; }
};

// The application's payment queue, with the semantics of the phone's store where a device can lose
// an answer or die at any moment:
// - A payment is kept in the device's queue file (state purchasing, with its identifier) before it
//   is sent; the store's server charges each payment identifier at most once.
// - A payment whose answer was lost (or whose process ended before the answer came) stays
//   purchasing and is sent again, now or when the server can be reached: the server answers the
//   repeat with what it did the first time (the same transaction, or the same failure), or charges
//   it now if the first copy never reached it. Nothing is lost and nothing is charged twice.
// - The store's server keeps every purchase of the application that is not finished, and hands them
//   to the queue when an observer is added and when the network comes back; they are delivered to
//   the observers as the phone's store delivers them again.
// - A transaction stays in the queue until it is finished; a finish is kept on the device until the
//   store's server has taken note of it.
// Processes over one data directory share the queue file: it is read-modify-written under an
// advisory lock, and each entry names the process that handles it. A process handles the entries it
// made and those of processes that are gone; it leaves those of a process that still runs alone.
class PaymentQueue : public std::enable_shared_from_this<PaymentQueue> {
 public:
  struct Options {
    std::string dataDirectory;     // the queue keeps "StoreKit/" inside it
    std::string bundleIdentifier;  // the application the receipt belongs to
    std::string address;           // the store's server
    std::shared_ptr<HttpClient> client;  // none: the process's client
    // How long a change of the queue file waits while another process holds its lock. When the lock
    // stays held that long, a new payment is refused (store error, nothing sent or charged) and
    // other changes are kept by this process until a later change gets through.
    std::chrono::milliseconds lockWait{std::chrono::seconds(5)};
  };

  static std::shared_ptr<PaymentQueue> create(Options options);
  // The running application's queue (its data directory and the store address in effect).
  static std::shared_ptr<PaymentQueue> defaultQueue();
  // Replaces it (tests; a relaunch); none makes the next defaultQueue() a new one.
  static void setDefaultQueue(std::shared_ptr<PaymentQueue> queue);
  ~PaymentQueue();

  // Held weakly. The queue's unfinished transactions follow on the store's thread, once the store's
  // server was asked for those it keeps (or could not be reached).
  void addTransactionObserver(const std::shared_ptr<TransactionObserver>& observer);
  void removeTransactionObserver(const std::shared_ptr<TransactionObserver>& observer);
  void addPayment(const Payment& payment);
  // Removes the transaction for good. A transaction still being bought is not finished.
  void finishTransaction(const TransactionPtr& transaction);
  void restoreCompletedTransactions();
  // Fetches the application's current receipt from the store and keeps it (a receipt refresh);
  // `done` hears, on the store's thread, whether a receipt came.
  void refreshReceipt(std::function<void(bool received)> done);
  // The storefront of the store's account, on the store's thread; none when it cannot be learned.
  void currentStorefront(std::function<void(std::optional<Storefront>)> done);

  // The unfinished transactions this process handles at this moment (any thread).
  std::vector<TransactionPtr> transactions() const;
  // Where the application's receipt is kept.
  const std::string& receiptPath() const { return receiptPath_; }
  // Where the queue file is kept.
  std::string queueFilePath() const;
  // Waits until the store's thread has no work and nothing is on its way from the server (tests).
  void waitIdle();

 private:
  explicit PaymentQueue(Options options);
  using Observers = std::vector<std::weak_ptr<TransactionObserver>>;

  // The store's thread only.
  void start();
  // Applies a change to the queue file's entries (an array) and refreshes this process's view
  // from what it wrote; false when the file could not be had.
  bool edit(const std::function<bool(Value& entries)>& change);
  // Asks the store's server what it keeps, settles the pending payments and delivers: everything
  // unfinished to `to` (an observer that registers), or only what changed to every observer.
  void sync(std::optional<Observers> to);
  void scheduleSync();
  // Sends a payment kept purchasing (again, for attempt > 0) unless it is on its way already.
  void send(const TransactionPtr& purchasing, int attempt);
  void paid(const TransactionPtr& purchasing, int attempt, const StoreBackend::PaymentOutcome& outcome);
  // This process's payments still being bought and not on their way.
  std::vector<TransactionPtr> pendingPayments() const;
  void applySync(const std::vector<std::string>& finished, const StoreBackend::SyncOutcome& answer,
                 std::optional<Observers> to);
  // Keeps this process's view of a transaction when the file could not be written.
  void remember(const TransactionPtr& transaction);
  // Keeps the receipt; false when there is none or it could not be written.
  bool writeReceipt(const std::optional<std::string>& receipt);
  // Marks the entry of the transaction finished (a purchase stays, marked, until the store's server
  // has heard of it; anything else goes); false when nothing changed. *tell (when given) is the
  // purchase's transaction id, for the server, once this change is on disk.
  bool markFinished(Value& entries, const std::string& id, std::optional<std::string>* tell) const;
  void notify(const std::vector<TransactionPtr>& transactions, const Observers& to);
  Observers observers() const;
  // This process's token in the entries it handles.
  std::string owner() const;
  // Whether this process may handle the entry: its own, or one of a process that is gone.
  bool mayHandle(const Value& entry) const;
  void onStore(std::function<void(PaymentQueue&)> work);
  void beginServerCall();
  void endServerCall();

  const Options options_;
  const std::string directory_;
  const std::string receiptPath_;
  std::shared_ptr<StoreBackend> backend_;
  LockedJsonFile file_;
  std::shared_ptr<ProcessPresence> presence_;  // the store's thread only, once started
  std::shared_ptr<void> networkReturn_;
  Duration syncDelay_{};  // the wait before the next try to settle a pending payment

  mutable std::mutex mutex_;  // guards the fields below; never held while calling out
  std::vector<TransactionPtr> queue_;
  Observers observers_;
  bool started_ = false;
  bool syncScheduled_ = false;
  std::set<std::string> paying_;  // payments on their way to the server, by local identifier
  std::set<std::string> unwrittenFinishes_;  // finishes the file could not take yet, by local identifier
  int callsInFlight_ = 0;
  std::condition_variable idle_;
};

}  // namespace zorvan::platform::store
