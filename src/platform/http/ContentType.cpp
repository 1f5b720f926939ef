/*
 * Cuts a Content-Type header down to its bare lowercase type, then looks for that type in a list
 * by exact comparison, without wildcards.
 */
#include "platform/http/ContentType.h"

#include <algorithm>
#include <cctype>

namespace zorvan::platform {

namespace {
std::string lower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values, which a plain char may hold.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}
}  // namespace

std::optional<std::string> mimeTypeOf(std::string_view header) {
  // Without a semicolon this is npos, and substr then keeps the whole header.
  auto semicolon = header.find(';');
  auto type = trim(header.substr(0, semicolon));
  if (type.empty()) return std::nullopt;
  return lower(type);
}

bool isAcceptableMimeType(const std::optional<std::string>& mimeType, const std::vector<std::string>& accepted) {
  // With a slash required here, an entry such as "json" can never be equal.
  if (!mimeType || mimeType->find('/') == std::string::npos) return false;
  const std::string wanted = lower(*mimeType);
  // An empty list accepts nothing.
  return std::any_of(accepted.begin(), accepted.end(),
                     [&](const std::string& entry) { return lower(trim(entry)) == wanted; });
}

}  // namespace zorvan::platform
