/*
 * Keeps the "token" text; parsing succeeds even when it is absent.
 */
#include <zorvan/ZorvanModelPurchase.h>

#include "core/json/JsonFields.h"

namespace zorvan {

bool ZorvanModelPurchase::parse(const Value& dictionary) {
  purchaseToken_ = textField(dictionary, "token");
  return true;
}

}  // namespace zorvan
