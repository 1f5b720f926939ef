#include <zorvan/ZorvanModelToken.h>

#include "network/models/AnswerFields.h"

namespace zorvan {

bool ZorvanModelToken::parse(const Value& dictionary) {
  token_ = ZorvanToken::fromJson(dictionary);
  return answerText(dictionary, "access_token").has_value();
}

}  // namespace zorvan
