#include "presentation/color/ColorFromHex.h"

#include <cstdint>
#include <limits>
#include <string>

#include "platform/text/UnicodeText.h"

namespace zorvan {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads like the platform's hex scanner: an optional "0x" before a hex digit, then digits up to
// the first other character; no leading digit reads as 0, an overflow as the largest number.
std::uint64_t scanHex(const std::string& text) {
  std::size_t i = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && hexDigit(text[2]) >= 0) i = 2;
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const int d = hexDigit(text[i]);
    if (d < 0) break;
    if (value > (std::numeric_limits<std::uint64_t>::max() >> 4)) return std::numeric_limits<std::uint64_t>::max();
    value = (value << 4) | static_cast<std::uint64_t>(d);
  }
  return value;
}

}  // namespace

platform::ViewColor colorFromHex(std::string_view hex) {
  const std::string text = platform::trimNonAlphanumerics(hex);
  const std::uint64_t v = scanHex(text);
  std::uint64_t a = 1, r = 1, g = 1, b = 0;
  switch (platform::characterCount(text)) {
    case 3:
      a = 255;
      r = ((v >> 8) & 0xF) * 17;
      g = ((v >> 4) & 0xF) * 17;
      b = (v & 0xF) * 17;
      break;
    case 6:
      a = 255;
      r = (v >> 16) & 0xFF;
      g = (v >> 8) & 0xFF;
      b = v & 0xFF;
      break;
    case 8:
      a = (v >> 24) & 0xFF;
      r = (v >> 16) & 0xFF;
      g = (v >> 8) & 0xFF;
      b = v & 0xFF;
      break;
    default:
      break;
  }
  return platform::ViewColor::rgb(r / 255.0, g / 255.0, b / 255.0, a / 255.0);
}

}  // namespace zorvan
