/*
 * Keeps the "data" text; parsing succeeds even when it is absent.
 */
#include <zorvan/ZorvanModelLocale.h>

#include "core/json/JsonFields.h"

namespace zorvan {

bool ZorvanModelLocale::parse(const Value& dictionary) {
  geoip_ = textField(dictionary, "data");
  return true;
}

}  // namespace zorvan
