/*
 * Stores the payment token, or an empty string and a false result without one.
 */
#include <zorvan/ZorvanModelXsollaPurchase.h>

#include "core/json/JsonFields.h"

namespace zorvan {

bool ZorvanModelXsollaPurchase::parse(const Value& dictionary) {
  auto token = textField(dictionary, "payment_token");
  paymentToken_ = token.value_or(std::string());
  return token.has_value();
}

}  // namespace zorvan
