/*
 * Works on UTF-8 text by Unicode characters rather than bytes. Trimming lists the code points with
 * their byte ranges and cuts only at those borders, so no multi-byte character is split. Counting
 * converts to UTF-16 and lets ICU find the characters as a reader sees them.
 */
#include "platform/text/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>
#include <vector>

namespace zorvan::platform {

namespace {

struct CodePoint {
  std::size_t begin;
  std::size_t end;
  bool alphanumeric;
};

std::vector<CodePoint> codePoints(std::string_view text) {
  std::vector<CodePoint> out;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c = 0;
    // Moves i past the code point. Malformed bytes give a negative c and are kept as an entry that
    // is not alphanumeric.
    U8_NEXT(s, i, length, c);
    // Marks count beside letters and numbers, so that a combining accent after the last letter is
    // not trimmed off.
    const bool alnum = c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
    out.push_back({static_cast<std::size_t>(start), static_cast<std::size_t>(i), alnum});
  }
  return out;
}

}  // namespace

std::string trimNonAlphanumerics(std::string_view text) {
  const auto points = codePoints(text);
  std::size_t first = 0;
  while (first < points.size() && !points[first].alphanumeric) ++first;
  if (first == points.size()) return {};
  // The scan back needs no bound, as it stops at `first` at the latest.
  std::size_t last = points.size() - 1;
  while (!points[last].alphanumeric) --last;
  return std::string(text.substr(points[first].begin, points[last].end - points[first].begin));
}

std::size_t characterCount(std::string_view text) {
  if (text.empty()) return 0;
  const auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // The fallback counts code points, so an "e" with a combining accent is two here and one below.
  if (U_FAILURE(status) || !it) return static_cast<std::size_t>(unicode.countChar32());
  it->setText(unicode);
  std::size_t count = 0;
  for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) ++count;
  return count;
}

}  // namespace zorvan::platform
