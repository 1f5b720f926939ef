#include <zorvan/ZorvanModelTransaction.h>

#include "network/models/AnswerFields.h"

namespace zorvan {

bool ZorvanModelTransaction::parse(const Value& dictionary) {
  auto id = answerInteger(dictionary, "transaction_id");
  if (!id) return false;
  modelTransactionId_ = *id;
  return true;
}

}  // namespace zorvan
