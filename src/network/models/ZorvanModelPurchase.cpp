#include <zorvan/ZorvanModelPurchase.h>

#include "network/models/AnswerFields.h"

namespace zorvan {

bool ZorvanModelPurchase::parse(const Value& dictionary) {
  purchaseToken_ = answerText(dictionary, "token");
  return true;
}

}  // namespace zorvan
