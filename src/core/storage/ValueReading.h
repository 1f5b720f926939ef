#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <zorvan/Value.h>

namespace zorvan {

// Readings of stored and configured values the way the phone's number and text objects read
// them. Booleans count as the numbers 1 and 0 throughout.

// True when the text, after leading blanks, an optional sign and leading zeros, begins with
// "Y", "y", "T", "t" or a digit 1 to 9 ("true", "yes", "1"); any other text is false.
bool boolFromText(std::string_view text);

// A number exactly representable as a signed 64-bit integer (5, 5.0), else none (5.5, 2^63).
std::optional<std::int64_t> exactInt64(const Value& value);
// A number cut towards zero (4.7 gives 4), else none (not a number, or beyond 64 bits).
std::optional<std::int64_t> truncatedInt64(const Value& value);
// A text that holds only a whole number: optional sign and decimal digits, blanks around.
std::optional<std::int64_t> wholeNumberFromText(std::string_view text);
// A number as a double, else none.
std::optional<double> doubleOf(const Value& value);
// A number as text: "5", "4.5", "1e+20" (shortest form that reads back the same), else none.
std::optional<std::string> numberText(const Value& value);

// The number at the start of a text (after blanks), 0 when there is none: "12abc" gives 12.
double leadingDouble(std::string_view text);
// The same for integers, which saturate at the 64-bit limits: "4.7" gives 4.
std::int64_t leadingInteger(std::string_view text);

}  // namespace zorvan
