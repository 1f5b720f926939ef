/*
 * Builds the token from the whole answer, though success depends on "access_token" alone.
 */
#include <zorvan/ZorvanModelToken.h>

#include "core/json/JsonFields.h"

namespace zorvan {

bool ZorvanModelToken::parse(const Value& dictionary) {
  token_ = ZorvanToken::fromJson(dictionary);
  return textField(dictionary, "access_token").has_value();
}

}  // namespace zorvan
