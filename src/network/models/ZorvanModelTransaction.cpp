/*
 * Reads the transaction id; without one, parsing fails and the earlier id stays.
 */
#include <zorvan/ZorvanModelTransaction.h>

#include "core/json/JsonFields.h"

namespace zorvan {

bool ZorvanModelTransaction::parse(const Value& dictionary) {
  auto id = integerField(dictionary, "transaction_id");
  if (!id) return false;
  modelTransactionId_ = *id;
  return true;
}

}  // namespace zorvan
