/*
 * Reads a number from text in two attempts: std::from_chars, which ignores the locale, then an ICU
 * parser for the current locale. The second runs only when the first does not match the whole
 * text, so "1.234" is a little over one even where the point groups thousands. Both attempts
 * demand that the entire text is consumed and that the result is finite.
 */
#include "platform/text/DecimalNumber.h"

#include <unicode/unum.h>
#include <unicode/ustring.h>

#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/device/Locale.h"

namespace zorvan::platform {

namespace {

std::string_view trimmed(std::string_view text) {
  const char* blanks = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  // A character that is not blank exists by now, so the search from the end needs no check: for "
  // 4 " both positions are 1 and the length is 1.
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::optional<double> plainNumber(std::string_view text) {
  // from_chars takes a leading minus but no plus, so one plus is dropped here. Without the test
  // for a second sign, "+-5" would read as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
  }
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also accepts "inf" and "nan", hence the finite test. For "4,5" it stops at the
  // comma, short of the end, which leaves the text to the locale's parser.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

struct FormatCloser {
  void operator()(UNumberFormat* format) const { unum_close(format); }
};
using Format = std::unique_ptr<UNumberFormat, FormatCloser>;

// A formatter is not safe to share between threads; each thread keeps one per locale.
UNumberFormat* formatFor(const std::string& locale) {
  thread_local std::map<std::string, Format> formats;
  auto it = formats.find(locale);
  if (it != formats.end()) return it->second.get();
  UErrorCode status = U_ZERO_ERROR;
  Format format(unum_open(UNUM_DECIMAL, nullptr, 0, locale.c_str(), nullptr, &status));
  // A failed open is stored as null too, so the thread does not try that locale again.
  if (U_FAILURE(status)) format.reset();
  if (format) {
    unum_setAttribute(format.get(), UNUM_GROUPING_USED, 0);
    unum_setAttribute(format.get(), UNUM_LENIENT_PARSE, 0);
  }
  return formats.emplace(locale, std::move(format)).first->second.get();
}

std::optional<double> localeNumber(std::string_view text) {
  std::string locale = currentLocaleIdentifier();
  if (locale.empty()) return std::nullopt;  // the neutral locale writes numbers plainly
  UNumberFormat* format = formatFor(locale);
  if (!format) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
  // The first call only measures: without a buffer it reports an overflow, which is expected here,
  // and sets the length. Malformed UTF-8 ends here.
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  std::vector<UChar> wide(static_cast<std::size_t>(length) + 1);
  // ICU calls return at once when the status already holds a failure, so the overflow must be
  // cleared before the text is converted.
  status = U_ZERO_ERROR;
  u_strFromUTF8(wide.data(), static_cast<int32_t>(wide.size()), &length, text.data(),
                static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  int32_t position = 0;
  status = U_ZERO_ERROR;
  const double value = unum_parseDouble(format, wide.data(), length, &position, &status);
  if (U_FAILURE(status) || position != length || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> parseDecimalNumber(std::string_view text) {
  text = trimmed(text);
  if (text.empty() || text.size() > 256) return std::nullopt;
  if (auto plain = plainNumber(text)) return plain;
  return localeNumber(text);
}

}  // namespace zorvan::platform
