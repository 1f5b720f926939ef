#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <zorvan/Value.h>

#include "platform/files/LockedJsonFile.h"

namespace zorvan {

// What the library keeps of its purchases beside the store's queue, so that each purchase is
// confirmed with the game's own properties and reported to the game once, whatever fails and
// whenever the process dies:
// - per payment (by the payment's identifier): the properties of that purchase (its server id
//   among them), kept before the payment is sent and dropped once the purchase is reported, failed
//   or refused (never for its age);
// - per store transaction: the billing service's transaction id, kept before the game is told,
//   and whether the game was told.
// The file ("<data directory>/Purchases/records.json") is read-modify-written under an advisory
// lock by every process over the data directory, and read afresh for each decision, so that no
// process loses another's records.
class PurchaseRecords {
 public:
  enum class Stage {
    unknown,    // never confirmed by this installation
    confirmed,  // the service's id is kept; the game may not have been told yet
    reported,   // the game was told of the success
  };
  struct Transaction {
    Stage stage = Stage::unknown;
    std::int64_t serviceTransactionId = 0;
  };

  explicit PurchaseRecords(const std::string& dataDirectory);

  // Keeps the properties of one payment (on disk when it answers true). A record larger than
  // 64 KiB, or one that cannot be written, is not kept: the confirmation then falls back on the
  // properties kept per product.
  bool savePayment(const std::string& paymentId, const Value& properties);
  // The payment's properties: the outer none when the records cannot be read now (no free
  // descriptor, an I/O error: the caller waits rather than use a lesser record), the inner one when
  // the payment has none.
  std::optional<std::optional<Value>> paymentProperties(const std::string& paymentId);
  void forgetPayment(const std::string& paymentId);

  // None when the records cannot be read now.
  std::optional<Transaction> transaction(const std::string& storeTransactionId);
  // On disk when they answer true.
  bool recordConfirmed(const std::string& storeTransactionId, std::int64_t serviceTransactionId);
  // Also forgets the payment's properties.
  bool recordReported(const std::string& storeTransactionId, const std::string& paymentId);

 private:
  bool change(const std::function<bool(Value& content)>& edit);
  std::optional<Value> content();

  platform::LockedJsonFile file_;
};

}  // namespace zorvan
