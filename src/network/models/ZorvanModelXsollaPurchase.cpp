#include <zorvan/ZorvanModelXsollaPurchase.h>

#include "network/models/AnswerFields.h"

namespace zorvan {

bool ZorvanModelXsollaPurchase::parse(const Value& dictionary) {
  auto token = answerText(dictionary, "payment_token");
  paymentToken_ = token.value_or(std::string());
  return token.has_value();
}

}  // namespace zorvan
