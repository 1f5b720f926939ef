#include <zorvan/ZorvanModelLocale.h>

#include "network/models/AnswerFields.h"

namespace zorvan {

bool ZorvanModelLocale::parse(const Value& dictionary) {
  geoip_ = answerText(dictionary, "data");
  return true;
}

}  // namespace zorvan
