/*
 * Folds the platform's language code into one of two by exact, case-sensitive match.
 */
#include "core/utils/LanguageCode.h"

#include "platform/device/Locale.h"

namespace zorvan {

std::string languageCode() {
  auto code = platform::currentLanguageCode();
  if (code == "ru" || code == "by" || code == "ua") return "ru";
  return "en";
}

}  // namespace zorvan
