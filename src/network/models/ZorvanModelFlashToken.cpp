#include <zorvan/ZorvanModelFlashToken.h>

#include "network/models/AnswerFields.h"

namespace zorvan {

bool ZorvanModelFlashToken::parse(const Value& dictionary) {
  token_ = answerText(dictionary, "token");
  return token_.has_value();
}

}  // namespace zorvan
