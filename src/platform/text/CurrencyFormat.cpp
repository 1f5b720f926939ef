/*
 * Formats prices through ICU and shortens decimal texts by string work alone, so that this code
 * never holds an amount as a binary fraction. formatCurrency admits only what isPlainDecimal
 * accepts, then goes from the decimal text to UTF-16 and on to UTF-8 in fixed buffers, giving none
 * at the first step that fails. canonicalDecimal does not check its input.
 */
#include "platform/text/CurrencyFormat.h"

#include <unicode/ucurr.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>

#include <memory>

namespace zorvan::platform {

namespace {

// The digit flag is cleared at the point, so a digit is needed on both sides of it: "0.99" passes,
// while ".99", "5.", "1.2.3" and "-1" fail.
bool isPlainDecimal(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  bool point = false;
  bool digit = false;
  for (char c : text) {
    if (c == '.') {
      if (point || !digit) return false;
      point = true;
      digit = false;
    } else if (c >= '0' && c <= '9') {
      digit = true;
    } else {
      return false;
    }
  }
  return digit;
}

struct FormatCloser {
  void operator()(UNumberFormat* format) const { unum_close(format); }
};

}  // namespace

std::optional<std::string> formatCurrency(std::string_view decimalText, const std::string& localeIdentifier) {
  if (!isPlainDecimal(decimalText)) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UNumberFormat, FormatCloser> format(
      unum_open(UNUM_CURRENCY, nullptr, 0, localeIdentifier.c_str(), nullptr, &status));
  if (U_FAILURE(status) || !format) return std::nullopt;
  UChar buffer[128];
  int32_t length = unum_formatDecimal(format.get(), decimalText.data(), static_cast<int32_t>(decimalText.size()), buffer,
                                      128, nullptr, &status);
  // A result of exactly 128 units has no terminator, which ICU reports as a warning and not a
  // failure. It is usable, since the length is passed on explicitly.
  if (U_FAILURE(status) || length <= 0 || length > 128) return std::nullopt;
  // A UTF-16 unit takes at most three bytes in UTF-8, so 128 units need at most 384.
  char utf8[512];
  int32_t utf8Length = 0;
  u_strToUTF8(utf8, sizeof utf8, &utf8Length, buffer, length, &status);
  if (U_FAILURE(status) || utf8Length < 0 || utf8Length > static_cast<int32_t>(sizeof utf8)) return std::nullopt;
  return std::string(utf8, static_cast<std::size_t>(utf8Length));
}

std::string currencyCode(const std::string& localeIdentifier) {
  // ICU reads an empty identifier as the process's locale, whose currency is not the product's.
  if (localeIdentifier.empty()) return "";
  UErrorCode status = U_ZERO_ERROR;
  UChar code[8];
  int32_t length = ucurr_forLocale(localeIdentifier.c_str(), code, 8, &status);
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length <= 0 || length >= 8) return "";
  std::string text;
  for (int32_t i = 0; i < length; ++i) {
    if (code[i] > 0x7f) return "";
    text.push_back(static_cast<char>(code[i]));
  }
  return text;
}

std::string canonicalDecimal(std::string_view text) {
  std::string_view whole = text;
  std::string_view fraction;
  if (auto point = text.find('.'); point != std::string_view::npos) {
    whole = text.substr(0, point);
    fraction = text.substr(point + 1);
  }
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  // The loop above leaves the last zero of "000" in place; this covers a text without a whole
  // part, so ".5" gives "0.5" and an empty text gives "0".
  if (whole.empty()) whole = "0";
  std::string result(whole);
  if (!fraction.empty()) {
    result += '.';
    result += fraction;
  }
  return result;
}

}  // namespace zorvan::platform
