/*
 * Makes payment identifiers from random bytes and maps transaction states to fixed texts.
 */
#include "platform/store/StoreTypes.h"

#include "platform/crypto/RandomBytes.h"

namespace zorvan::platform::store {

std::string newPaymentIdentifier() { return randomHex(16); }

const char* describe(TransactionState state) {
  switch (state) {
    case TransactionState::purchasing: return "purchasing";
    case TransactionState::purchased: return "purchased";
    case TransactionState::failed: return "failed";
    case TransactionState::restored: return "restored";
    case TransactionState::deferred: return "deferred";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "unknown";
}

}  // namespace zorvan::platform::store
