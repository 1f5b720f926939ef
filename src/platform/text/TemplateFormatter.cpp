/*
 * Scans a template once from left to right, copying ordinary characters and replacing each
 * recognised sequence by its argument. Inserted text is not scanned again, so a percent sign
 * inside an argument stays as it is.
 */
#include "platform/text/TemplateFormatter.h"

#include <cctype>
#include <optional>
#include <string>

namespace zorvan::platform {

namespace {

// A byte of a multi-byte character can be negative as a char, and isdigit is undefined for such
// values without the cast.
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string formatTemplate(std::string_view format, const std::vector<TemplateArgument>& arguments) {
  std::string out;
  out.reserve(format.size());
  std::size_t next = 0;  // the argument the next sequence without a position takes
  for (std::size_t i = 0; i < format.size();) {
    if (format[i] != '%') {
      out.push_back(format[i++]);
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out.push_back('%');
      i += 2;
      continue;
    }
    // "%" [position "$"] ("@" | "d" | "ld")
    std::size_t at = i + 1;
    std::optional<std::size_t> position;
    bool valid = true;
    // Three digits at most keep the number small for stoul. Digits without a "$" after them leave
    // `at` in front of them, so "%5d" is not recognised.
    std::size_t digits = at;
    while (digits < format.size() && isDigit(format[digits]) && digits - at < 3) ++digits;
    if (digits > at && digits < format.size() && format[digits] == '$') {
      const auto n = std::stoul(std::string(format.substr(at, digits - at)));
      valid = n > 0;
      // Wraps around for "%0$@", but `valid` is false then and the index is not used.
      position = n - 1;
      at = digits + 1;
    }
    std::size_t end = at;
    const bool text = at < format.size() && format[at] == '@';
    if (text || (at < format.size() && format[at] == 'd')) {
      end = at + 1;
    } else if (at + 1 < format.size() && format[at] == 'l' && format[at + 1] == 'd') {
      end = at + 2;
    }
    if (end == at || !valid) {
      out.push_back('%');  // not a sequence of ours: written as it stands
      ++i;
      continue;
    }
    // A position leaves the counter alone: "%@ %1$@ %@" takes arguments 0, 0 and 1. A sequence
    // whose argument does not fit still uses up its turn.
    const std::size_t index = position ? *position : next++;
    const TemplateArgument* argument = index < arguments.size() ? &arguments[index] : nullptr;
    if (argument && text && std::holds_alternative<std::string>(*argument)) {
      out += std::get<std::string>(*argument);
    } else if (argument && !text && std::holds_alternative<std::int64_t>(*argument)) {
      out += std::to_string(std::get<std::int64_t>(*argument));
    } else {
      out.append(format.substr(i, end - i));  // nothing fitting to put there
    }
    i = end;
  }
  return out;
}

}  // namespace zorvan::platform
