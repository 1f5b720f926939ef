// A service's answer body, as a success of each kind and as a failure, mapped into every response model.
#include <zorvan/ZorvanModelAccount.h>
#include <zorvan/ZorvanModelEmpty.h>
#include <zorvan/ZorvanModelFlashToken.h>
#include <zorvan/ZorvanModelInvite.h>
#include <zorvan/ZorvanModelLocale.h>
#include <zorvan/ZorvanModelPost.h>
#include <zorvan/ZorvanModelPurchase.h>
#include <zorvan/ZorvanModelSocialFriends.h>
#include <zorvan/ZorvanModelToken.h>
#include <zorvan/ZorvanModelTransaction.h>
#include <zorvan/ZorvanModelXsollaPurchase.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "network/connection/AnswerMapping.h"
#include "support/NullLogger.h"

namespace {

// The comma fold builds one temporary of each listed model, left to right, and lets it parse the
// same dictionary. A model is exercised only if it is named in the template arguments of the call
// below.
template <class... Models>
void parseIntoEach(const zorvan::Value& dictionary) {
  (Models().parse(dictionary), ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvan;
  static fuzzing::NullLogger logger;
  const std::string body(reinterpret_cast<const char*>(data), size);
  // The bytes don't decide the mime type, so one input takes both routes through parseBody.
  for (const char* mimeType : {"application/json", "text/html"}) {
    // A body that maps to no dictionary skips the models for this type. The dump further down asks
    // for replacement of invalid UTF-8, because nlohmann's default handler would throw on it.
    if (auto dictionary = answer::parseBody(body, mimeType, logger)) {
      parseIntoEach<ZorvanModelAccount, ZorvanModelEmpty, ZorvanModelFlashToken, ZorvanModelInvite, ZorvanModelLocale,
                    ZorvanModelPost, ZorvanModelPurchase, ZorvanModelSocialFriends, ZorvanModelToken,
                    ZorvanModelTransaction, ZorvanModelXsollaPurchase>(*dictionary);
      (void)dictionary->dump(-1, ' ', false, Value::error_handler_t::replace);
    }
  }
  (void)answer::errorFromBody(body, logger).localizedDescription();
  return 0;
}
