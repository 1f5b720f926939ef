#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/HttpClient.h"
#include "platform/runtime/Executor.h"
#include "platform/store/StoreTypes.h"

namespace zorvan::platform::store {

// The store's own thread: product answers and payment-queue updates are delivered on it.
// Never destroyed; shutdownStoreExecutor() joins it at the game's exit.
Executor& storeExecutor();
void shutdownStoreExecutor();

// Where the store's server answers (the local emulator in tests and the demo); empty: unset,
// and every store call then fails with a store error.
std::string storeAddress();
void setStoreAddress(std::string address);

// The calls the store makes to its server. Completions run on the HTTP client's thread; the
// callers move them to the store's thread. Answers are size- and depth-limited before use.
class StoreBackend {
 public:
  struct PaymentOutcome {
    // False when the store's answer was lost or unreadable: the payment may have been charged or
    // not, and only the store's server can tell (sync()).
    bool answered = true;
    TransactionState state = TransactionState::failed;
    std::optional<std::string> transactionIdentifier;
    std::optional<std::int64_t> dateMs;
    std::optional<StoreError> error;
    std::optional<std::string> receipt;  // the application's new receipt, as the file holds it
  };
  struct RestoredPurchase {
    std::string productIdentifier;
    std::string transactionIdentifier;
    std::int64_t dateMs = 0;
    std::optional<std::string> originalTransactionIdentifier;
    std::int64_t originalDateMs = 0;
  };
  // A purchase of the device that the store's server keeps until the device finishes it.
  struct UnfinishedPurchase {
    std::string paymentIdentifier;
    std::string productIdentifier;
    int quantity = 1;
    std::string transactionIdentifier;
    std::int64_t dateMs = 0;
  };
  struct SyncOutcome {
    std::vector<UnfinishedPurchase> unfinished;  // every purchase of the application not finished yet
    std::optional<std::string> receipt;
    std::optional<StoreError> error;  // the server could not be asked: nothing above is known
  };
  struct RestoreOutcome {
    std::vector<RestoredPurchase> purchases;
    std::optional<std::string> receipt;
    std::optional<StoreError> error;
  };

  StoreBackend(std::string address, std::shared_ptr<HttpClient> client = nullptr);

  void products(const std::vector<std::string>& identifiers,
                std::function<void(std::optional<ProductsResponse>, std::optional<StoreError>)> done);
  void pay(const std::string& bundleIdentifier, const Payment& payment, std::function<void(PaymentOutcome)> done);
  void restore(const std::string& bundleIdentifier, std::function<void(RestoreOutcome)> done);
  // Settles the device's books with the store's server: the server marks the given transactions
  // finished and answers every purchase of the application not finished yet (a payment whose answer
  // was lost is among them when it was charged), with the current receipt.
  void sync(const std::string& bundleIdentifier, const std::vector<std::string>& finishedTransactions,
            std::function<void(SyncOutcome)> done);
  // Tells the server that the transactions are finished; true once it has taken note.
  void finish(const std::string& bundleIdentifier, const std::vector<std::string>& transactions,
              std::function<void(bool)> done);
  // The application's current receipt; none when the store has none or cannot be reached.
  void receipt(const std::string& bundleIdentifier, std::function<void(std::optional<std::string>)> done);
  void storefront(std::function<void(std::optional<Storefront>)> done);

 private:
  // The body of a 200 answer, or the error; `status` is the answer's HTTP status (0 without one).
  using JsonDone = std::function<void(std::optional<std::string> body, std::optional<StoreError> error, long status)>;
  void post(const std::string& path, const std::string& body, JsonDone done);
  void get(const std::string& path, JsonDone done);
  void send(HttpRequest request, JsonDone done);

  std::string address_;
  std::shared_ptr<HttpClient> client_;
};

}  // namespace zorvan::platform::store
