/*
 * Turns stored values and raw text into booleans, integers, doubles and text, without any shared
 * state. The readers of a Value answer none when its type or range does not fit, while the
 * "leading" readers accept a number followed by other text and fall back to 0. Integer readings of
 * doubles meet in one range check, so the cast to 64 bits happens in a single place.
 */
#include "core/storage/ValueReading.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace zorvan {

namespace {

// 2^63 is exact as a double. The largest int64, 2^63 - 1, is not and would round up to this value,
// so it could not serve as a limit.
constexpr double kTwoTo63 = 9223372036854775808.0;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view skipBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::optional<std::int64_t> fromDouble(double d) {
  // The lower bound is included and the upper one is not: -2^63 fits, 2^63 does not. Casting a
  // double outside this range would be undefined behaviour.
  if (!std::isfinite(d) || d < -kTwoTo63 || d >= kTwoTo63) return std::nullopt;
  return static_cast<std::int64_t>(d);
}

}  // namespace

bool boolFromText(std::string_view text) {
  text = skipBlanks(text);
  // One sign at most is dropped. "-05" comes down to "5" and is true, "000" to nothing and is
  // false, and "0.5" stops at the point and is false.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  while (!text.empty() && text.front() == '0') text.remove_prefix(1);
  if (text.empty()) return false;
  const char c = text.front();
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::optional<std::int64_t> exactInt64(const Value& value) {
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  // Must come before the integer test, which also accepts unsigned values; a number above the
  // int64 maximum would then wrap to a negative one.
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // NaN differs from itself and ends here; infinity passes and is turned away by fromDouble.
    if (std::trunc(d) != d) return std::nullopt;
    return fromDouble(d);
  }
  return std::nullopt;
}

std::optional<std::int64_t> truncatedInt64(const Value& value) {
  if (value.is_number_float()) return fromDouble(std::trunc(value.get<double>()));
  return exactInt64(value);
}

std::optional<std::int64_t> wholeNumberFromText(std::string_view text) {
  text = skipBlanks(text);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  // from_chars takes a minus but no plus, so the plus is dropped by hand. Without the second check
  // "+-5" would be read as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  std::int64_t result = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
  // The parse must reach the end of the text: "12 3" stops after "12" and gives none, as does a
  // number beyond 64 bits.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return result;
}

std::optional<double> doubleOf(const Value& value) {
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  if (value.is_number()) return value.get<double>();
  return std::nullopt;
}

std::optional<std::string> numberText(const Value& value) {
  if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
  if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  if (value.is_number_float()) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value.get<double>());
    if (ec != std::errc()) return std::nullopt;
    return std::string(buffer, end);
  }
  return std::nullopt;
}

double leadingDouble(std::string_view text) {
  text = skipBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double result = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
  // A number out of range, such as "1e999", gives 0 and does not saturate, and so does the text
  // "inf".
  if (ec != std::errc() || !std::isfinite(result)) return 0;
  return result;
}

std::int64_t leadingInteger(std::string_view text) {
  text = skipBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::int64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    const int digit = c - '0';
    if (negative) {
      // Tests before multiplying, so nothing overflows. Negative numbers are built up below zero
      // because the minimum has no positive counterpart.
      if (result < (std::numeric_limits<std::int64_t>::min() + digit) / 10) return std::numeric_limits<std::int64_t>::min();
      result = result * 10 - digit;
    } else {
      // With 922337203685477580 read so far, a 7 still fits and gives the exact maximum; for an 8
      // the limit drops to ...579 and the maximum is returned at once.
      if (result > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::numeric_limits<std::int64_t>::max();
      result = result * 10 + digit;
    }
  }
  return result;
}

}  // namespace zorvan
