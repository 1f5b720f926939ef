/*
 * Fills a printf-like format from typed values by parsing each placeholder itself.
 * formatCrashLog() copies plain text, collects flags, width, precision and conversion into a
 * Placeholder, and passes that with one argument to render(). Numbers go on to snprintf with a
 * format rebuilt by cFormat(), whose length modifier matches the type really passed; texts are cut
 * and padded by field(). When render() gives none, the placeholder's original characters are
 * copied to the line instead.
 */
#include "telemetry/crash/CrashLogFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

namespace zorvan {
namespace {

// Width and precision beyond this are the game's mistake, not a reason to build a huge line.
constexpr long kMaxField = 1024;

// One parsed placeholder. An absent width or precision differs from zero: "%.0f" has precision 0,
// while "%f" has none and gets C's default of six decimals.
struct Placeholder {
  std::string flags;
  std::optional<long> width;
  std::optional<long> precision;
  char conversion = 0;
};

bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || c == '\''; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Moves i past the digits it reads; without a digit at i it returns none and leaves i where it
// was.
std::optional<long> readNumber(const std::string& text, std::size_t& i) {
  if (i >= text.size() || !isDigit(text[i])) return std::nullopt;
  long value = 0;
  while (i < text.size() && isDigit(text[i])) {
    // Once the value reaches 10240 further digits are skipped but not added, so a long run cannot
    // overflow: "99999999" gives 99999.
    value = value < kMaxField * 10 ? value * 10 + (text[i] - '0') : value;
    ++i;
  }
  return value;
}

// Booleans pass as integers, so "%d" prints true as 1.
bool isInteger(const Value& v) { return v.is_number_integer() || v.is_boolean(); }

std::int64_t asSigned(const Value& v) {
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_number_unsigned()) return static_cast<std::int64_t>(v.get<std::uint64_t>());
  return v.get<std::int64_t>();
}

// A negative value wraps modulo 2^64, as in C: -1 under "%x" prints sixteen f's.
std::uint64_t asUnsigned(const Value& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  return static_cast<std::uint64_t>(asSigned(v));
}

// "%" + the placeholder's flags, width and precision + the length and conversion given: built only from
// characters the parser accepted, and used with exactly one argument of the matching type.
std::string cFormat(const Placeholder& placeholder, const char* tail) {
  std::string f = "%";
  for (char c : placeholder.flags) {
    // The grouping flag is accepted by the parser but dropped here, since it is a POSIX extension
    // and not standard C.
    if (c != '\'') f.push_back(c);
  }
  if (placeholder.width) f += std::to_string(std::min(*placeholder.width, kMaxField));
  if (placeholder.precision) {
    f += '.';
    f += std::to_string(std::min(*placeholder.precision, kMaxField));
  }
  f += tail;
  return f;
}

template <class T>
std::string cPrint(const std::string& format, T value) {
  // Room for the widest result: "%.1024f" of the largest double needs a sign, 309 digits, the
  // point and 1024 decimals, 1335 characters in all.
  char buffer[2 * kMaxField + 64];
  const int n = std::snprintf(buffer, sizeof buffer, format.c_str(), value);
  if (n < 0) return {};
  // snprintf returns the length the full text would have, which may exceed the buffer, so the
  // count is limited to what was written.
  return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

std::string describe(const Value& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return "(null)";
  if (v.is_boolean()) return v.get<bool>() ? "1" : "0";
  // Numbers, arrays and objects become compact JSON; invalid UTF-8 inside them is replaced, where
  // the default handler would throw.
  return v.dump(-1, ' ', false, Value::error_handler_t::replace);
}

// A text placed in its field: cut to the precision, padded to the width.
std::string field(std::string text, const Placeholder& placeholder) {
  // The cut comes before the padding: "%5.2s" of "abc" gives three spaces and "ab".
  if (placeholder.precision && text.size() > static_cast<std::size_t>(*placeholder.precision)) text.resize(*placeholder.precision);
  if (placeholder.width && text.size() < static_cast<std::size_t>(std::min(*placeholder.width, kMaxField))) {
    const std::string pad(static_cast<std::size_t>(std::min(*placeholder.width, kMaxField)) - text.size(), ' ');
    text = placeholder.flags.find('-') != std::string::npos ? text + pad : pad + text;
  }
  return text;
}

// The value in the placeholder's form, or none when it does not fit.
std::optional<std::string> render(const Placeholder& placeholder, const Value& v) {
  switch (placeholder.conversion) {
    case '@':
      return field(describe(v), placeholder);
    case 's':
      // Only a text fits "%s"; a number there leaves the placeholder as written, while "%@" would
      // print it.
      if (!v.is_string()) return std::nullopt;
      return field(v.get<std::string>(), placeholder);
    case 'd':
    case 'i':
      if (!isInteger(v)) return std::nullopt;
      // The value is widened to long long to match "lld", whatever length modifier the game wrote:
      // "%05d" is printed through "%05lld".
      return cPrint(cFormat(placeholder, "lld"), static_cast<long long>(asSigned(v)));
    case 'u':
    case 'x':
    case 'X':
    case 'o': {
      if (!isInteger(v)) return std::nullopt;
      const char tail[] = {'l', 'l', placeholder.conversion, '\0'};
      return cPrint(cFormat(placeholder, tail), static_cast<unsigned long long>(asUnsigned(v)));
    }
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A': {
      // Integers are converted, so "%.1f" of 3 gives "3.0"; booleans are not numbers here and do
      // not fit.
      if (!v.is_number()) return std::nullopt;
      const char tail[] = {placeholder.conversion, '\0'};
      return cPrint(cFormat(placeholder, tail), v.get<double>());
    }
    case 'c': {
      if (!v.is_number_integer()) return std::nullopt;
      const auto code = asSigned(v);
      // Only codes 1 to 127 are taken, so the result is one ASCII byte and not a terminator.
      if (code <= 0 || code > 0x7F) return std::nullopt;
      // The precision is left out, because field() would cut the character away for "%.0c".
      return field(std::string(1, static_cast<char>(code)), Placeholder{placeholder.flags, placeholder.width, std::nullopt, 'c'});
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string formatCrashLog(const std::string& format, const std::vector<Value>& arguments) {
  std::string out;
  std::size_t next = 0;  // the next argument taken in order
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c != '%') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out.push_back('%');
      i += 2;
      continue;
    }
    // Remembers the "%" so that the placeholder can be copied unchanged if it cannot be filled.
    const std::size_t start = i++;
    Placeholder placeholder;
    std::optional<std::size_t> position;
    // "%<n>$": the numbered argument.
    {
      std::size_t j = i;
      // Reads ahead with j and moves i only when "$" follows: "%2$@" gives position 1, while the
      // 25 of "%25d" is read again below as the width.
      if (auto n = readNumber(format, j); n && j < format.size() && format[j] == '$' && *n > 0) {
        position = static_cast<std::size_t>(*n - 1);
        i = j + 1;
      }
    }
    while (i < format.size() && isFlag(format[i])) placeholder.flags.push_back(format[i++]);
    bool fits = true;
    // Runs ahead of next as "*" uses up arguments. For "%*d" with 5 and 42, the width takes index
    // 0, the value comes from index 1, and next becomes 2.
    std::size_t taken = next;
    auto starArgument = [&]() -> std::optional<long> {
      const std::size_t index = position ? arguments.size() : taken;  // "*" with numbered arguments is not read
      if (index >= arguments.size() || !arguments[index].is_number_integer()) return std::nullopt;
      ++taken;
      return static_cast<long>(std::clamp<std::int64_t>(asSigned(arguments[index]), -kMaxField, kMaxField));
    };
    if (i < format.size() && format[i] == '*') {
      ++i;
      placeholder.width = starArgument();
      if (!placeholder.width) fits = false;
      if (placeholder.width && *placeholder.width < 0) {
        // As in C, a negative width means left alignment: -5 and 42 under "%*d" give "42" and
        // three spaces.
        placeholder.flags.push_back('-');
        placeholder.width = -*placeholder.width;
      }
    } else {
      placeholder.width = readNumber(format, i);
    }
    if (i < format.size() && format[i] == '.') {
      ++i;
      if (i < format.size() && format[i] == '*') {
        ++i;
        placeholder.precision = starArgument();
        if (!placeholder.precision) fits = false;
        // A negative precision counts as not given, which is also C's rule.
        if (placeholder.precision && *placeholder.precision < 0) placeholder.precision.reset();
      } else {
        // A point without digits means precision 0, so "%.f" prints no decimals.
        placeholder.precision = readNumber(format, i).value_or(0);
      }
    }
    // Length modifiers say how the C caller passed the value; the values carry their own kind.
    while (i < format.size() && std::strchr("hlqLzjt", format[i]) && format[i] != '\0') ++i;
    // The text ended before a conversion character, so the unfinished placeholder is copied as it
    // stands and no argument is used.
    if (i >= format.size()) {
      out.append(format, start, std::string::npos);
      break;
    }
    placeholder.conversion = format[i++];
    const std::size_t index = position ? *position : taken;
    std::optional<std::string> text;
    if (fits && index < arguments.size()) text = render(placeholder, arguments[index]);
    if (text) {
      out += *text;
      // A numbered placeholder leaves next alone, so unnumbered ones after it continue from where
      // they were.
      if (!position) next = taken + 1;
    } else {
      out.append(format, start, i - start);
      // An argument that does not fit is still used up, so later placeholders keep their own.
      if (!position && index < arguments.size()) next = taken + 1;
    }
  }
  return out;
}

}  // namespace zorvan
