#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

namespace zorvan::platform {

// The value of a hex digit of either case; -1 for any other character.
constexpr int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The upper-case hex digit of a value from 0 to 15.
constexpr char upperHexDigit(unsigned value) { return "0123456789ABCDEF"[value & 0x0f]; }
// The lower-case hex digit of a value from 0 to 15.
constexpr char lowerHexDigit(unsigned value) { return "0123456789abcdef"[value & 0x0f]; }

// Reads as the platform's hex scanner does: an optional "0x" before a hex digit, then digits up
// to the first other character. No leading digit reads as 0, an overflow as the largest number.
constexpr std::uint64_t scanHexNumber(std::string_view text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && hexDigitValue(text[2]) >= 0) {
    text.remove_prefix(2);
  }
  std::uint64_t value = 0;
  for (char c : text) {
    const int digit = hexDigitValue(c);
    if (digit < 0) break;
    if (value > (std::numeric_limits<std::uint64_t>::max() >> 4)) return std::numeric_limits<std::uint64_t>::max();
    value = (value << 4) | static_cast<std::uint64_t>(digit);
  }
  return value;
}

}  // namespace zorvan::platform
