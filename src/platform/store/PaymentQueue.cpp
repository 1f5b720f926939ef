/*
 * Keeps the device's store payments in a JSON file that several processes may share, and settles
 * them with the store's server. Work on the file is posted through onStore(), and server answers
 * are posted there again before they are applied; mutex_ guards the fields in memory. A payment is
 * saved as purchasing, sent by send() and settled by paid() or by the server's books in
 * applySync(). finishTransaction() then marks a purchase finished, and the mark stays until the
 * server has heard of it. Each successful edit() rebuilds queue_ from the file, which is the
 * authority on what this process holds.
 */
#include "platform/store/PaymentQueue.h"

#include <algorithm>

#include "platform/application/Application.h"
#include "platform/files/FileSystem.h"
#include "platform/log/LogSink.h"
#include "platform/network/Reachability.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/ProcessInstance.h"
#include "platform/runtime/ProcessPresence.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/StepProbe.h"
#include "platform/store/StoreJson.h"

namespace zorvan::platform::store {

namespace {

constexpr std::size_t kMaxQueueFileBytes = 1 << 20;
constexpr const char* kQueueFile = "/transactions.json";
// The waits between tries to settle a payment whose answer was lost, while the server cannot be asked.
constexpr Duration kFirstSyncDelay = std::chrono::seconds(1);
constexpr Duration kLongestSyncDelay = std::chrono::seconds(60);

// The holder is created on first use and never deleted, so it stays usable while other static
// objects are destroyed at exit.
ProcessInstance<PaymentQueue>& defaultInstance() {
  static auto* instance = new ProcessInstance<PaymentQueue>([] {
    auto application = Application::current();
    PaymentQueue::Options options;
    options.dataDirectory = application->dataDirectoryPath();
    options.bundleIdentifier = application->bundleIdentifier().value_or("");
    options.address = storeAddress();
    return PaymentQueue::create(std::move(options));
  });
  return *instance;
}

void logError(const std::string& text) { logSink()->write(LogLevel::error, "Zorvan error: " + text); }

Value errorJson(const StoreError& error) {
  return Value{{"domain", error.domain}, {"code", error.code}, {"description", error.description}};
}

// One entry of the queue file: the transaction, the process that handles it and, for a purchase
// finished on the device, whether the store's server has still to hear of the finish.
Value entryJson(const PaymentTransaction& t, const std::string& owner) {
  // The finished and acknowledged marks are not written here; markFinished() and acknowledge() add
  // them to an entry already in the file. Replacing an entry with a new one from here therefore
  // drops its marks.
  Value json{{"payment_id", t.localIdentifier},
             {"product_id", t.payment.productIdentifier},
             {"quantity", t.payment.quantity},
             {"state", static_cast<int>(t.state)},
             {"owner", owner}};
  // Optional fields are left out when unset, and transactionOf() reads a missing key as none.
  if (t.transactionIdentifier) json["transaction_id"] = *t.transactionIdentifier;
  if (t.transactionDateMs) json["date_ms"] = *t.transactionDateMs;
  if (t.error) json["error"] = errorJson(*t.error);
  // The original is reduced to product, transaction id and date. Its state is not written, because
  // transactionOf() gives it back as purchased.
  if (t.originalTransaction) {
    Value original{{"product_id", t.originalTransaction->payment.productIdentifier}};
    if (t.originalTransaction->transactionIdentifier) original["transaction_id"] = *t.originalTransaction->transactionIdentifier;
    if (t.originalTransaction->transactionDateMs) original["date_ms"] = *t.originalTransaction->transactionDateMs;
    json["original"] = std::move(original);
  }
  return json;
}

// An empty payment_id counts as missing and falls through to the older key. A value that is not an
// object has no identifier, so callers can pass any array element.
std::optional<std::string> entryId(const Value& entry) {
  if (!entry.is_object()) return std::nullopt;
  if (auto id = textField(entry, "payment_id"); id && !id->empty()) return id;
  return textField(entry, "local_id");  // written before payments carried their identifier
}

// A missing key or a value that is not a boolean reads as false, so a damaged mark does not count
// as set.
bool flag(const Value& entry, const char* key) {
  auto it = entry.find(key);
  return it != entry.end() && it->is_boolean() && it->get<bool>();
}

// Finished on the device; the server may not have heard of it yet.
bool isFinishedEntry(const Value& entry) { return flag(entry, "finished"); }

// A finish the server has heard of: kept a day as a mark, so that a process that asked the server
// for its books just before it heard of the finish does not take the purchase up again.
bool isAcknowledgedEntry(const Value& entry) { return isFinishedEntry(entry) && flag(entry, "acknowledged"); }

constexpr double kAcknowledgedKeptSeconds = 24 * 3600;
constexpr std::size_t kAcknowledgedKept = 100;

// Marks every finished entry with this transaction id, not just the first. Entries that are not
// finished are left alone, and the time stored here is what pruneAcknowledged() judges the mark's
// age by.
void acknowledge(Value& entries, const std::string& transactionId) {
  for (auto& entry : entries) {
    if (entry.is_object() && isFinishedEntry(entry) && textField(entry, "transaction_id") == transactionId) {
      entry["acknowledged"] = true;
      entry["acknowledged_at"] = clock()->secondsSince1970();
    }
  }
}

// Drops the marks of acknowledged finishes older than a day, and all but the newest hundred.
bool pruneAcknowledged(Value& entries) {
  const double now = clock()->secondsSince1970();
  std::vector<double> times;
  for (const auto& entry : entries) {
    if (entry.is_object() && isAcknowledgedEntry(entry)) times.push_back(entry.value("acknowledged_at", 0.0));
  }
  double oldestKept = now - kAcknowledgedKeptSeconds;
  // With 150 marks from the last day, sorting newest first puts the hundredth newest at index 99,
  // and its time becomes the cutoff: the 50 older ones go. The comparison below is strict, so
  // marks with exactly the cutoff's time stay, even beyond a hundred.
  if (times.size() > kAcknowledgedKept) {
    std::sort(times.begin(), times.end(), std::greater<>());
    oldestKept = std::max(oldestKept, times[kAcknowledgedKept - 1]);
  }
  // Taken before the entries are moved out; the difference in size tells the caller that the file
  // has to be written.
  const auto before = entries.size();
  Value kept = Value::array();
  for (auto& entry : entries) {
    const bool old = entry.is_object() && isAcknowledgedEntry(entry) && entry.value("acknowledged_at", 0.0) < oldestKept;
    if (!old) kept.push_back(std::move(entry));
  }
  entries = std::move(kept);
  return entries.size() != before;
}

// A kept transaction; none when the entry is not one the queue wrote.
TransactionPtr transactionOf(const Value& json) {
  auto local = entryId(json);
  auto product = local ? textField(json, "product_id") : std::nullopt;
  auto state = local ? integerField(json, "state") : std::nullopt;
  // The number is checked before the cast below, so a state outside the known range makes the
  // entry unreadable instead of producing an invalid enum value.
  if (!product || !state || *state < 0 || *state > static_cast<int>(TransactionState::deferred)) return nullptr;
  auto t = std::make_shared<PaymentTransaction>();
  t->localIdentifier = *local;
  t->payment.productIdentifier = *product;
  t->payment.quantity = static_cast<int>(integerField(json, "quantity").value_or(1));
  // The payment gets the same identifier as the entry, so a payment sent again after a restart
  // goes out under the identifier it first had.
  t->payment.identifier = *local;
  t->state = static_cast<TransactionState>(*state);
  t->transactionIdentifier = textField(json, "transaction_id");
  t->transactionDateMs = integerField(json, "date_ms");
  // An error object with missing parts still yields an error: the default domain, the unknown code
  // and an empty text fill the gaps.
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
  // A finish is reported to the server by transaction id, so a purchase without one is not handed
  // out. Its entry stays in the file; it is just not turned into a transaction.
  if (t->state == TransactionState::purchased && (!t->transactionIdentifier || t->transactionIdentifier->empty())) {
    return nullptr;
  }
  return t;
}

// What an observer hears of: every transaction but those still being bought.
std::vector<TransactionPtr> deliverable(const std::vector<TransactionPtr>& list) {
  std::vector<TransactionPtr> out;
  for (const auto& t : list) {
    if (t->state != TransactionState::purchasing) out.push_back(t);
  }
  return out;
}

// The pointer leads into the array itself, so it must not be used after an entry is appended or
// erased. The predicate is called with objects only.
Value* findEntry(Value& entries, const std::function<bool(const Value&)>& matches) {
  for (auto& entry : entries) {
    if (entry.is_object() && matches(entry)) return &entry;
  }
  return nullptr;
}

}  // namespace

// The queue has to be owned by a shared_ptr, because posted work and server callbacks reach it
// through weak_from_this().
std::shared_ptr<PaymentQueue> PaymentQueue::create(Options options) {
  return std::shared_ptr<PaymentQueue>(new PaymentQueue(std::move(options)));
}

// receiptPath_ and file_ are built from directory_, and directory_ from options_, so the members
// must stay declared in that order.
PaymentQueue::PaymentQueue(Options options)
    : options_(std::move(options)),
      directory_(options_.dataDirectory + "/StoreKit"),
      receiptPath_(directory_ + "/receipt"),
      backend_(std::make_shared<StoreBackend>(options_.address, options_.client)),
      file_(directory_ + kQueueFile, kMaxQueueFileBytes, options_.lockWait) {}

PaymentQueue::~PaymentQueue() = default;

std::shared_ptr<PaymentQueue> PaymentQueue::defaultQueue() { return defaultInstance().get(); }

void PaymentQueue::setDefaultQueue(std::shared_ptr<PaymentQueue> queue) { defaultInstance().set(std::move(queue)); }

std::string PaymentQueue::queueFilePath() const { return file_.path(); }

// Posted work holds the queue weakly: if the queue is gone when its turn comes, the work is
// dropped. While it runs, self keeps the queue alive.
void PaymentQueue::onStore(std::function<void(PaymentQueue&)> work) {
  storeExecutor().post([weak = weak_from_this(), work = std::move(work)] {
    if (auto self = weak.lock()) work(*self);
  });
}

// Called before a request goes out and matched by endServerCall() once its answer has been
// applied, so waitIdle() sees the whole span and not just the time on the network.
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

// Waits for posted work and open server calls together. An answer may post more work, and that
// work may open another call, so after each wake the executor is drained again before the count is
// trusted. A retry still waiting in scheduleSync() is not counted.
void PaymentQueue::waitIdle() {
  for (;;) {
    storeExecutor().waitIdle();
    std::unique_lock lock(mutex_);
    if (callsInFlight_ == 0) return;
    idle_.wait(lock, [&] { return callsInFlight_ == 0; });
  }
}

// Operations that use the file call this first, and only the first call does anything. It is not
// part of construction, because weak_from_this() works only once a shared_ptr owns the queue.
void PaymentQueue::start() {
  {
    std::lock_guard lock(mutex_);
    if (started_) return;
    started_ = true;
  }
  // Must come before the first edit(), since owner() takes its token from here and entries are
  // stamped with it.
  presence_ = ProcessPresence::enter(directory_ + "/processes");
  if (!presence_) logError("the store's queue cannot mark this process; other processes may handle its payments");
  // A writer killed between its temporary's naming and the rename leaves it behind.
  if (const std::size_t removed = removeStaleTemporaries(directory_); removed > 0) {
    logSink()->write(LogLevel::info, "Zorvan store: removed " + std::to_string(removed) +
                                         " temporary files left by an interrupted write");
  }
  // A returning network starts a sync that names no observers, so what it changes is told to all
  // registered ones.
  networkReturn_ = observeNetworkReturn([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->onStore([](PaymentQueue& q) { q.sync(std::nullopt); });
  });
}

std::string PaymentQueue::owner() const { return presence_ ? presence_->token() : std::string(); }

// An entry may be handled when it bears this process's token, has no owner, or belongs to a
// process that is no longer alive. Without a presence of its own this process cannot ask who is
// alive and treats every entry as its own to handle.
bool PaymentQueue::mayHandle(const Value& entry) const {
  const std::string entryOwner = textField(entry, "owner").value_or("");
  if (entryOwner == owner()) return true;
  return !presence_ || entryOwner.empty() || !presence_->isAlive(entryOwner);
}

// The one way to change the queue file. Finishes held back from earlier failed writes are applied
// first, then the caller's change, and then the entries this process owns become the new queue_,
// even if nothing changed. False means the file could not be updated and queue_ is as before; the
// callback may still have run, so anything it collected must then be disregarded.
bool PaymentQueue::edit(const std::function<bool(Value& entries)>& change) {
  std::vector<TransactionPtr> mine;
  const std::string me = owner();
  std::set<std::string> finishing;
  {
    std::lock_guard lock(mutex_);
    // Copied, because the file is updated without holding mutex_. Only the copied ids are erased
    // afterwards, so one added in the meantime is not lost.
    finishing = unwrittenFinishes_;
  }
  std::string error;
  const auto outcome = file_.update(
      [&](Value& content) {
        auto it = content.find("transactions");
        if (it == content.end() || !it->is_array()) content["transactions"] = Value::array();
        Value& entries = content["transactions"];
        bool changed = false;
        // The call stands before the || so that it runs for every id; the other way round, the
        // first success would skip the rest. The caller's change below is ordered this way for the
        // same reason.
        for (const auto& id : finishing) changed = markFinished(entries, id, nullptr) || changed;
        changed = change(entries) || changed;
        // Pruned only along with another change, so old marks alone do not cause a write.
        if (changed) changed = pruneAcknowledged(entries) || changed;
        for (const auto& entry : entries) {
          // Finished entries remain in the file but vanish from queue_, so a finished transaction
          // is not delivered again.
          if (!entry.is_object() || isFinishedEntry(entry) || textField(entry, "owner").value_or("") != me) continue;
          if (auto t = transactionOf(entry)) mine.push_back(std::move(t));
        }
        return changed;
      },
      &error);
  if (!error.empty()) logError("the store's queue: " + error);
  if (outcome == LockedJsonFile::Outcome::lockHeld || outcome == LockedJsonFile::Outcome::failed) return false;
  std::lock_guard lock(mutex_);
  for (const auto& id : finishing) unwrittenFinishes_.erase(id);
  queue_ = std::move(mine);
  return true;
}

// A purchased entry with a transaction id is kept and flagged, and its id goes to tell. Other
// settled entries, such as failed or restored ones, are erased, as the server need not hear of
// them. One still purchasing or already finished is left alone and gives false. tell may be null,
// as when edit() applies held finishes: the next sync() then collects their ids from the file.
bool PaymentQueue::markFinished(Value& entries, const std::string& id, std::optional<std::string>* tell) const {
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (entryId(*it) != id || !mayHandle(*it)) continue;
    auto state = integerField(*it, "state");
    if (state == static_cast<int>(TransactionState::purchasing) || isFinishedEntry(*it)) return false;
    auto transactionId = textField(*it, "transaction_id");
    if (state == static_cast<int>(TransactionState::purchased) && transactionId) {
      // Kept, marked, until the store's server has heard of the finish.
      (*it)["finished"] = true;
      if (tell) *tell = transactionId;
    } else {
      // Erasing invalidates the iterator; the loop must end here, as the return below makes it do.
      entries.erase(it);
    }
    return true;
  }
  return false;
}

// Holds a transaction in memory when the file did not take it. One with the same identifier is
// replaced, so the queue does not list a payment twice.
void PaymentQueue::remember(const TransactionPtr& transaction) {
  std::lock_guard lock(mutex_);
  for (auto& t : queue_) {
    if (t->localIdentifier == transaction->localIdentifier) {
      t = transaction;
      return;
    }
  }
  queue_.push_back(transaction);
}

// Without a receipt in the answer, the one on disk stays and false comes back with nothing logged.
// The file is replaced in one step, so a reader does not meet a half-written receipt.
bool PaymentQueue::writeReceipt(const std::optional<std::string>& receipt) {
  if (!receipt) return false;
  std::string error;
  if (!createPrivateDirectories(directory_) || !replaceFileAtomically(receiptPath_, *receipt, &error)) {
    logError("the receipt cannot be kept: " + error);
    return false;
  }
  return true;
}

// A copy, so observers are called without mutex_ held and may add or remove observers from inside
// the callback.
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

std::vector<TransactionPtr> PaymentQueue::transactions() const {
  std::lock_guard lock(mutex_);
  return queue_;
}

void PaymentQueue::addTransactionObserver(const std::shared_ptr<TransactionObserver>& observer) {
  if (!observer) return;
  // Registration does not keep the observer alive; notify() passes over those that have gone.
  std::weak_ptr<TransactionObserver> weakObserver = observer;
  onStore([weakObserver](PaymentQueue& queue) {
    queue.start();
    {
      std::lock_guard lock(queue.mutex_);
      auto target = weakObserver.lock();
      for (const auto& w : queue.observers_) {
        if (w.lock() == target) return;
      }
      queue.observers_.push_back(weakObserver);
    }
    // Only the newcomer is named, so waiting transactions are not repeated to the others. An
    // observer that is already registered returned above and starts no sync.
    queue.sync(Observers{weakObserver});
  });
}

// Takes effect on the calling thread at once, not through the executor. A notification already
// working from its own copy of the list can still reach the observer. Entries of observers that no
// longer exist are swept out as well.
void PaymentQueue::removeTransactionObserver(const std::shared_ptr<TransactionObserver>& observer) {
  std::lock_guard lock(mutex_);
  std::erase_if(observers_, [&](const auto& w) {
    auto o = w.lock();
    return !o || o == observer;
  });
}

// Given observers are handed everything deliverable, changed or not; without them, only what the
// server's answer changed is told, and to all. The file is brought up to date first, then the
// server is asked, and applySync() does the rest.
void PaymentQueue::sync(std::optional<Observers> to) {
  // Entries of processes that are gone become this process's; the finishes the server has not
  // heard of are collected for it.
  std::vector<std::string> finished;
  const std::string me = owner();
  const bool edited = edit([&](Value& entries) {
    bool changed = false;
    for (auto& entry : entries) {
      // Entries of other living processes are passed over, so their payments are neither taken
      // over nor reported from here.
      if (!entryId(entry) || isAcknowledgedEntry(entry) || !mayHandle(entry)) continue;
      if (textField(entry, "owner").value_or("") != me) {
        entry["owner"] = me;
        changed = true;
      }
      if (isFinishedEntry(entry) && !isAcknowledgedEntry(entry)) {
        if (auto id = textField(entry, "transaction_id")) finished.push_back(*id);
      }
    }
    return changed;
  });
  if (!edited) {
    // Without the file, what this process holds is all it can hand over; the next sync tries again.
    if (to) notify(deliverable(transactions()), *to);
    bool waiting = false;
    {
      std::lock_guard lock(mutex_);
      waiting = !unwrittenFinishes_.empty();
    }
    if (waiting) scheduleSync();
    return;
  }
  beginServerCall();
  backend_->sync(options_.bundleIdentifier, finished,
                 [weak = weak_from_this(), finished, to](StoreBackend::SyncOutcome answer) {
                   auto self = weak.lock();
                   if (!self) return;
                   // The answer is applied as posted work, not in the backend's callback, so it
                   // takes its turn with the queue's other steps.
                   self->onStore([finished, to, answer = std::move(answer)](PaymentQueue& q) {
                     q.applySync(finished, answer, to);
                     q.endServerCall();
                   });
                 });
}

void PaymentQueue::applySync(const std::vector<std::string>& finished, const StoreBackend::SyncOutcome& answer,
                             std::optional<Observers> to) {
  if (answer.error) {
    // The server could not be asked: what the device kept is delivered; the settling waits.
    if (to) notify(deliverable(transactions()), *to);
    // Only payments still purchasing call for a timed retry. Unreported finishes stay in the file
    // and go with a later sync.
    if (!pendingPayments().empty()) scheduleSync();
    return;
  }
  // Written before observers hear anything, so one that reads the receipt on being notified finds
  // the new purchase's receipt.
  writeReceipt(answer.receipt);
  const std::string me = owner();
  std::set<std::string> changedIds;
  edit([&](Value& entries) {
    // Finishes the server has now heard of.
    bool changed = !finished.empty();
    for (const auto& id : finished) acknowledge(entries, id);
    for (const auto& purchase : answer.unfinished) {
      Value* entry = nullptr;
      // The payment identifier is tried first, because an entry still purchasing has no
      // transaction id yet. An empty one is not compared; the transaction id is then the only
      // link.
      if (!purchase.paymentIdentifier.empty()) {
        entry = findEntry(entries, [&](const Value& e) { return entryId(e) == purchase.paymentIdentifier; });
      }
      if (!entry) {
        entry = findEntry(entries, [&](const Value& e) {
          return textField(e, "transaction_id") == purchase.transactionIdentifier;
        });
      }
      if (entry) {
        if (!mayHandle(*entry) || isFinishedEntry(*entry)) continue;
        auto state = integerField(*entry, "state");
        // Only a purchasing or deferred entry moves to purchased. One already purchased was
        // settled before, and counting it as changed would tell observers a second time.
        if (state != static_cast<int>(TransactionState::purchasing) &&
            state != static_cast<int>(TransactionState::deferred)) {
          continue;
        }
        (*entry)["owner"] = me;
        (*entry)["state"] = static_cast<int>(TransactionState::purchased);
        (*entry)["transaction_id"] = purchase.transactionIdentifier;
        (*entry)["date_ms"] = purchase.dateMs;
        // A purchase must not carry an error left from an earlier state.
        entry->erase("error");
        changedIds.insert(*entryId(*entry));
        changed = true;
        continue;
      }
      // Known to the store but not to this device (its queue file was lost): kept from now on.
      PaymentTransaction t;
      // Without a payment identifier one is derived from the transaction: transaction 42 becomes
      // "store-42". finishTransaction() needs a non-empty identifier to find the entry again.
      t.localIdentifier = purchase.paymentIdentifier.empty() ? "store-" + purchase.transactionIdentifier
                                                             : purchase.paymentIdentifier;
      t.payment = Payment{purchase.productIdentifier, purchase.quantity, t.localIdentifier};
      t.state = TransactionState::purchased;
      t.transactionIdentifier = purchase.transactionIdentifier;
      t.transactionDateMs = purchase.dateMs;
      entries.push_back(entryJson(t, me));
      changedIds.insert(t.localIdentifier);
      changed = true;
    }
    return changed;
  });
  if (to) {
    notify(deliverable(transactions()), *to);
  } else {
    std::vector<TransactionPtr> changedOnes;
    // queue_ was rebuilt by the edit above, so these objects already carry the new state and
    // transaction id.
    for (const auto& t : transactions()) {
      if (changedIds.count(t->localIdentifier) && t->state != TransactionState::purchasing) changedOnes.push_back(t);
    }
    notify(changedOnes, observers());
  }
  // Payments the server has not charged were never heard of there (the process ended before its
  // request went out, or the request was lost): sent again, the same identifier charged at most once.
  for (const auto& t : pendingPayments()) send(t, 1);
}

// Payments with a request under way are left out through paying_; their answer will settle them in
// paid().
std::vector<TransactionPtr> PaymentQueue::pendingPayments() const {
  std::vector<TransactionPtr> pending;
  std::lock_guard lock(mutex_);
  for (const auto& t : queue_) {
    if (t->state == TransactionState::purchasing && !paying_.count(t->localIdentifier)) pending.push_back(t);
  }
  return pending;
}

void PaymentQueue::scheduleSync() {
  Duration delay;
  {
    std::lock_guard lock(mutex_);
    // One retry at a time: further requests while one is waiting neither add another nor lengthen
    // the delay.
    if (syncScheduled_) return;
    syncScheduled_ = true;
    // The waits run 1, 2, 4, 8, 16, 32 and then 60 seconds, since doubling 32 would exceed the
    // limit. An answered payment sets the delay back to zero, so the next series starts at one
    // second.
    syncDelay_ = syncDelay_ == Duration{} ? kFirstSyncDelay : std::min(syncDelay_ * 2, kLongestSyncDelay);
    delay = syncDelay_;
  }
  RunLoop::main().postAfter(delay, [weak = weak_from_this()] {
    auto self = weak.lock();
    if (!self) return;
    self->onStore([](PaymentQueue& q) {
      {
        std::lock_guard lock(q.mutex_);
        // Cleared before the sync, which may itself need to schedule the next try.
        q.syncScheduled_ = false;
      }
      q.sync(std::nullopt);
    });
  });
}

void PaymentQueue::addPayment(const Payment& payment) {
  onStore([payment](PaymentQueue& queue) {
    queue.start();
    auto purchasing = std::make_shared<PaymentTransaction>();
    purchasing->payment = payment;
    // Fixed before the payment is saved or sent, because every repeat must carry the same
    // identifier for the server to recognise it.
    if (purchasing->payment.identifier.empty()) purchasing->payment.identifier = newPaymentIdentifier();
    purchasing->localIdentifier = purchasing->payment.identifier;
    purchasing->state = TransactionState::purchasing;

    auto refuse = [&](StoreError error) {
      // A copy is marked failed and told to observers. A payment refused here is neither in the
      // file nor in queue_, so there is nothing to send again later.
      auto failed = std::make_shared<PaymentTransaction>(*purchasing);
      failed->state = TransactionState::failed;
      failed->error = std::move(error);
      queue.notify({failed}, queue.observers());
    };
    // Checked before saving: an unreachable store then fails the payment at once instead of
    // leaving one to be charged later.
    if (!isNetworkReachable({queue.options_.address})) {
      refuse(StoreError{StoreError::kDomain, StoreError::kCloudServiceNetworkConnectionFailed,
                        "the store cannot be reached"});
      return;
    }
    // Kept before it is sent: whatever happens next, the device knows of the payment.
    const std::string me = queue.owner();
    if (!queue.edit([&](Value& entries) {
          entries.push_back(entryJson(*purchasing, me));
          return true;
        })) {
      refuse(StoreError{StoreError::kDomain, StoreError::kUnknown, "the payment cannot be kept on the device"});
      return;
    }
    // The purchasing state is announced here directly; deliverable() holds it back when a sync
    // hands over the queue.
    queue.notify({purchasing}, queue.observers());
    passStep("store.payment-saved");
    queue.send(purchasing, 0);
  });
}

void PaymentQueue::send(const TransactionPtr& purchasing, int attempt) {
  {
    std::lock_guard lock(mutex_);
    // A second request for the same identifier is turned away while the first is unanswered. A
    // sync can reach a payment that is still on its way.
    if (!paying_.insert(purchasing->localIdentifier).second) return;
  }
  beginServerCall();
  backend_->pay(options_.bundleIdentifier, purchasing->payment,
                [weak = weak_from_this(), purchasing, attempt](StoreBackend::PaymentOutcome outcome) {
                  auto self = weak.lock();
                  if (!self) return;
                  self->onStore([purchasing, attempt, outcome = std::move(outcome)](PaymentQueue& q) {
                    // Applied before the call is ended: a resend from paid() opens its own call
                    // first, so the count does not touch zero in between and waitIdle() keeps
                    // waiting.
                    q.paid(purchasing, attempt, outcome);
                    q.endServerCall();
                  });
                });
}

void PaymentQueue::paid(const TransactionPtr& purchasing, int attempt, const StoreBackend::PaymentOutcome& outcome) {
  {
    std::lock_guard lock(mutex_);
    // Released first, because a resend below would otherwise be turned away by send() as already
    // under way.
    paying_.erase(purchasing->localIdentifier);
  }
  passStep("store.payment-answered");
  if (!outcome.answered) {
    // Charged or not, only the server knows: the payment stays purchasing and goes again (the
    // server answers a repeat with what it did the first time).
    logError("the store's answer to a payment was lost: the payment is sent again");
    // The first loss is answered by an immediate resend as attempt 1. If that is lost too, the
    // payment waits for the timed sync, so an unreachable server is not asked in a tight loop.
    if (attempt == 0) {
      send(purchasing, 1);
    } else {
      scheduleSync();
    }
    return;
  }
  {
    std::lock_guard lock(mutex_);
    syncDelay_ = Duration{};
  }
  // A new object, because observers may still hold the purchasing one; its state does not change
  // under them.
  auto next = std::make_shared<PaymentTransaction>(*purchasing);
  next->state = outcome.state;
  next->transactionIdentifier = outcome.transactionIdentifier;
  next->transactionDateMs = outcome.dateMs;
  next->error = outcome.error;
  if (outcome.state == TransactionState::purchased) writeReceipt(outcome.receipt);
  const std::string me = owner();
  bool already = false;
  const bool kept = edit([&](Value& entries) {
    Value* entry = findEntry(entries, [&](const Value& e) { return entryId(e) == next->localIdentifier; });
    // The payment's entry may be missing from the file; the outcome is then written as a new entry
    // so that it is not lost.
    if (!entry) {
      entries.push_back(entryJson(*next, me));
      return true;
    }
    // Settled meanwhile (by the books of a sync, or another copy of the payment): told once.
    if (integerField(*entry, "state") != static_cast<int>(TransactionState::purchasing) || isFinishedEntry(*entry)) {
      already = true;
      return false;
    }
    *entry = entryJson(*next, me);
    return true;
  });
  if (already) return;
  // The outcome is still told when the file cannot take it, and stays visible in transactions()
  // from memory.
  if (!kept) remember(next);
  notify({next}, observers());
}

void PaymentQueue::finishTransaction(const TransactionPtr& transaction) {
  if (!transaction) return;
  // Only the identifier is carried over. The state that decides what a finish means is read from
  // the file, not from the caller's object.
  onStore([id = transaction->localIdentifier](PaymentQueue& queue) {
    queue.start();
    std::optional<std::string> tell;
    if (!queue.edit([&](Value& entries) { return queue.markFinished(entries, id, &tell); })) {
      // Not on disk, so the store's server is not told: it keeps the purchase among the device's
      // unfinished ones, as the file does. The finish goes with the next change of the file that
      // can be written; settling with the server is tried again until then.
      logError("a finish cannot be kept on the device yet: this process holds it in memory and writes it later");
      {
        std::lock_guard lock(queue.mutex_);
        queue.unwrittenFinishes_.insert(id);
      }
      queue.scheduleSync();
      // markFinished() may have filled this in before the write failed, and the server must not
      // hear of a finish the file does not hold.
      tell.reset();
    }
    passStep("store.finish-saved");
    // Nothing to report for a failed or restored transaction, whose entry is simply gone, or for a
    // finish repeated on the same purchase.
    if (!tell) return;
    queue.beginServerCall();
    queue.backend_->finish(queue.options_.bundleIdentifier, {*tell},
                           [weak = queue.weak_from_this(), tell = *tell](bool heard) {
                             auto self = weak.lock();
                             if (!self) return;
                             self->onStore([heard, tell](PaymentQueue& q) {
                               // Not heard: the next settling with the server tells it again.
                               if (heard) {
                                 // Marked as acknowledged rather than erased, and pruned after a
                                 // day. Should this write fail, the entry still counts as
                                 // unreported and the next sync tells the server again.
                                 q.edit([&](Value& entries) {
                                   acknowledge(entries, tell);
                                   return true;
                                 });
                               }
                               q.endServerCall();
                             });
                           });
  });
}

void PaymentQueue::restoreCompletedTransactions() {
  onStore([](PaymentQueue& queue) {
    queue.start();
    queue.beginServerCall();
    queue.backend_->restore(queue.options_.bundleIdentifier, [weak = queue.weak_from_this()](StoreBackend::RestoreOutcome outcome) {
      auto self = weak.lock();
      if (!self) return;
      self->onStore([outcome = std::move(outcome)](PaymentQueue& q) {
        // Taken once, so the observers that receive the restored transactions are the same ones
        // told that restoring has finished.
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
        for (const auto& p : outcome.purchases) {
          auto t = std::make_shared<PaymentTransaction>();
          // Each restored transaction gets an identifier of its own, so it can be finished
          // separately from the purchase it repeats and from earlier restores.
          t->localIdentifier = newPaymentIdentifier();
          t->payment.productIdentifier = p.productIdentifier;
          t->payment.identifier = t->localIdentifier;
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
          restored.push_back(std::move(t));
        }
        const std::string me = q.owner();
        const bool kept = q.edit([&](Value& entries) {
          for (const auto& t : restored) entries.push_back(entryJson(*t, me));
          // With nothing restored there is nothing to write, yet edit() still succeeds and
          // refreshes queue_.
          return !restored.empty();
        });
        if (!kept) {
          for (const auto& t : restored) q.remember(t);
        }
        // The transactions go out before the finished callback, so an observer can treat that
        // callback as the end of the list.
        q.notify(restored, to);
        for (const auto& w : to) {
          if (auto o = w.lock()) o->paymentQueueRestoreCompletedTransactionsFinished();
        }
        q.endServerCall();
      });
    });
  });
}

// done runs as posted store work and gets true only when a receipt arrived and was written to
// disk. It may be empty, and it is not called if the queue is gone before the answer comes.
void PaymentQueue::refreshReceipt(std::function<void(bool received)> done) {
  onStore([done = std::move(done)](PaymentQueue& queue) {
    queue.start();
    queue.beginServerCall();
    queue.backend_->receipt(queue.options_.bundleIdentifier,
                            [weak = queue.weak_from_this(), done](std::optional<std::string> receipt) {
                              auto self = weak.lock();
                              if (!self) return;
                              self->onStore([done, receipt](PaymentQueue& q) {
                                // A receipt that cannot be kept is no fresh receipt: the
                                // confirmation would read the old one again.
                                const bool kept = q.writeReceipt(receipt);
                                if (done) done(kept);
                                q.endServerCall();
                              });
                            });
  });
}

// Uses neither the file nor the call counter, so start() is not needed and waitIdle() does not
// wait for the server's answer. done is called without a check and must be set.
void PaymentQueue::currentStorefront(std::function<void(std::optional<Storefront>)> done) {
  backend_->storefront([done = std::move(done)](std::optional<Storefront> storefront) {
    storeExecutor().post([done, storefront] { done(storefront); });
  });
}

}  // namespace zorvan::platform::store
