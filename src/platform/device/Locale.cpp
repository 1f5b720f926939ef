/*
 * Finds the locale from an override or the environment and reduces it to a language code. The
 * language is derived from the identifier on each call, so an override affects both, and nothing
 * read from the environment is cached.
 */
#include "platform/device/Locale.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

namespace zorvan::platform {

namespace {
std::mutex& overrideMutex() {
  static auto* m = new std::mutex;
  return *m;
}
// Touched only with overrideMutex() held.
std::optional<std::string>& overrideValue() {
  static auto* v = new std::optional<std::string>;
  return *v;
}
}  // namespace

std::string currentLocaleIdentifier() {
  {
    std::lock_guard lock(overrideMutex());
    // An override set to an empty text still wins over the environment, and then there is no
    // language code.
    if (overrideValue()) return *overrideValue();
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // A variable set to nothing is passed over like an unset one.
    if (value && *value) {
      std::string id(value);
      // "ru_RU.UTF-8@latin" -> "ru_RU"
      id = id.substr(0, id.find_first_of(".@"));
      return id;
    }
  }
  return "";
}

std::optional<std::string> currentLanguageCode() {
  std::string id = currentLocaleIdentifier();
  std::string code = id.substr(0, id.find_first_of("_-"));
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::tolower(c); });
  // "C.UTF-8" arrives as "C", becomes "c" here and answers none, while "pt-BR" gives "pt".
  if (code.empty() || code == "c" || code == "posix") return std::nullopt;
  if (!std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isalpha(c); })) return std::nullopt;
  return code;
}

void setLocaleOverride(std::optional<std::string> identifier) {
  std::lock_guard lock(overrideMutex());
  overrideValue() = std::move(identifier);
}

}  // namespace zorvan::platform
