#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorvan::platform {

// RFC 3986's unreserved characters: letters, digits, "-", ".", "_" and "~".
bool isUnreservedCharacter(char c);

// Every byte outside the unreserved set (and outside alsoAllowed) as "%" and two upper-case hex
// digits. With nothing else allowed, the result is safe as a query name or value: it can add
// no "&", "=", "#" or "+" of its own.
std::string percentEncode(std::string_view text, std::string_view alsoAllowed = {});
// A query name or value, encoded as above.
inline std::string percentEncodeQueryComponent(std::string_view text) { return percentEncode(text); }

// The bytes behind every "%XX"; none when a "%" is not followed by two hex digits. "+" stays "+".
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace zorvan::platform
