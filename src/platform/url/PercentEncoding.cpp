/*
 * Converts between bytes and "%XX" one byte at a time, so a multi-byte UTF-8 character becomes
 * several escapes.
 */
#include "platform/url/PercentEncoding.h"

#include "platform/text/HexDigits.h"

namespace zorvan::platform {

bool isUnreservedCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

std::string percentEncode(std::string_view text, std::string_view alsoAllowed) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // "%" is encoded even if the caller allows it; otherwise a literal "%41" would decode to "A".
    if (isUnreservedCharacter(c) || (c != '%' && alsoAllowed.find(c) != std::string_view::npos)) {
      out.push_back(c);
      continue;
    }
    auto byte = static_cast<unsigned char>(c);
    out.push_back('%');
    out.push_back(upperHexDigit(byte >> 4));
    out.push_back(upperHexDigit(byte));
  }
  return out;
}

std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must exist: in "a%2" i is 1, and 1 + 2 reaches the size 3, so decoding fails.
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hexDigitValue(text[i + 1]);
    int low = hexDigitValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // For "%41" this is 4 << 4 | 1 = 65, "A".
    out.push_back(static_cast<char>(high << 4 | low));
    i += 2;
  }
  return out;
}

}  // namespace zorvan::platform
