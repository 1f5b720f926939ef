/*
 * Trims the text, drops one leading "#" and splits the scanned number into colour channels between
 * 0 and 1.
 */
#include "core/utils/UiColorFromHex.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/text/HexDigits.h"

namespace zorvan {

namespace {
bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

platform::Color uiColorFromHex(std::string_view hex, double alpha) {
  while (!hex.empty() && isWhiteSpace(hex.front())) hex.remove_prefix(1);
  while (!hex.empty() && isWhiteSpace(hex.back())) hex.remove_suffix(1);
  if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  // A value too large for 32 bits reads as all bits set.
  const auto rgb = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(platform::scanHexNumber(hex), std::numeric_limits<std::uint32_t>::max()));
  platform::Color color;
  // Each byte is shifted down, masked and divided by 255: "#FF8000" gives red 255 / 255 = 1, green
  // 128 / 255, about 0.502, and blue 0.
  color.red = static_cast<double>((rgb >> 16) & 0xff) / 255.0;
  color.green = static_cast<double>((rgb >> 8) & 0xff) / 255.0;
  color.blue = static_cast<double>(rgb & 0xff) / 255.0;
  color.opacity = alpha;
  return color;
}

}  // namespace zorvan
