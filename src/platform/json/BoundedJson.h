#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <zorvan/Value.h>

namespace zorvan::platform {

// The one nesting limit for everything read from outside the library (service answers, settings
// and resource files, property lists): arrays and objects inside each other at most this deep.
inline constexpr int kMaxNestingDepth = 256;
// The size cap for a JSON text when its caller gives none of its own.
inline constexpr std::size_t kMaxJsonBytes = 16 * 1024 * 1024;

enum class JsonErrorKind { tooLarge, tooDeep, malformed };

// Why a text was refused: its kind and the byte offset where reading stopped. Never quotes the
// text, which may hold a token.
struct JsonError {
  JsonErrorKind kind = JsonErrorKind::malformed;
  std::size_t position = 0;

  // "malformed JSON at byte 12", "JSON nested deeper than 256 levels at byte 300", ...
  std::string message() const;
};

// Reads the whole text as exactly one JSON value. Refused, before anything deeper is built:
// a text longer than maxBytes, arrays or objects nested deeper than kMaxNestingDepth, and
// anything but white space after the value (a NUL byte included). Never throws; on refusal
// answers none and fills *error when given.
//
//   if (auto value = platform::parseJson(body, &error)) ... else log(error.message());
std::optional<Value> parseJson(std::string_view text, JsonError* error = nullptr,
                               std::size_t maxBytes = kMaxJsonBytes);

// Walks a JSON text (valid or not) from `from` and calls visit(position, bracket) for each of
// "[", "]", "{" and "}" that stands outside a string, until visit answers false. Answers the
// position it stopped at, or the text's size.
template <class Visit>
std::size_t scanJsonBrackets(std::string_view text, std::size_t from, Visit visit) {
  bool inString = false;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if ((c == '[' || c == '{' || c == ']' || c == '}') && !visit(i, c)) {
      return i;
    }
  }
  return text.size();
}

// Whether a value already built holds no array or object deeper than the limit (walked without
// recursion), for values that did not come through parseJson.
bool withinNestingLimit(const Value& value, int maxDepth = kMaxNestingDepth);

}  // namespace zorvan::platform
