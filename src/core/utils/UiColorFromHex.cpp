#include "core/utils/UiColorFromHex.h"

#include <cstdint>
#include <limits>

namespace zorvan {

namespace {
bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads hex digits up to the first other character; saturates at 32 bits.
std::uint32_t scanHex(std::string_view text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && hexDigit(text[2]) >= 0) {
    text.remove_prefix(2);
  }
  std::uint64_t value = 0;
  for (char c : text) {
    int digit = hexDigit(c);
    if (digit < 0) break;
    value = value * 16 + static_cast<std::uint64_t>(digit);
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(value);
}
}  // namespace

platform::Color uiColorFromHex(std::string_view hex, double alpha) {
  while (!hex.empty() && isWhiteSpace(hex.front())) hex.remove_prefix(1);
  while (!hex.empty() && isWhiteSpace(hex.back())) hex.remove_suffix(1);
  if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  const std::uint32_t rgb = scanHex(hex);
  platform::Color color;
  color.red = static_cast<double>((rgb >> 16) & 0xff) / 255.0;
  color.green = static_cast<double>((rgb >> 8) & 0xff) / 255.0;
  color.blue = static_cast<double>(rgb & 0xff) / 255.0;
  color.opacity = alpha;
  return color;
}

}  // namespace zorvan
