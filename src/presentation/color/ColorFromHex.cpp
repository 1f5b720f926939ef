/*
 * Turns hex text into a colour by trimming it, reading it as one number and cutting channels out
 * of that number by character count. The checker trims the same way but demands digits throughout.
 */
#include "presentation/color/ColorFromHex.h"

#include <cstdint>
#include <string>

#include "platform/text/HexDigits.h"
#include "platform/text/UnicodeText.h"

namespace zorvan {

platform::ViewColor colorFromHex(std::string_view hex) {
  const std::string text = platform::trimNonAlphanumerics(hex);
  const std::uint64_t v = platform::scanHexNumber(text);
  std::uint64_t a = 1, r = 1, g = 1, b = 0;
  switch (platform::characterCount(text)) {
    case 3:
      a = 255;
      // One digit times 17 repeats it: "F80" gives 15 * 17 = 255, 8 * 17 = 136 and 0.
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

bool isWellFormedHexColor(std::string_view hex) {
  const std::string text = platform::trimNonAlphanumerics(hex);
  // Bytes are counted here, not characters; multi-byte text fails the digit test below anyway.
  if (text.size() != 3 && text.size() != 6 && text.size() != 8) return false;
  for (char c : text) {
    if (platform::hexDigitValue(c) < 0) return false;
  }
  return true;
}

}  // namespace zorvan
