/*
 * Reads the token; an absent one clears the old value and fails.
 */
#include <zorvan/ZorvanModelFlashToken.h>

#include "core/json/JsonFields.h"

namespace zorvan {

bool ZorvanModelFlashToken::parse(const Value& dictionary) {
  token_ = textField(dictionary, "token");
  return token_.has_value();
}

}  // namespace zorvan
