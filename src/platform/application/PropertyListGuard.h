#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorvan::platform {

// Checks a property list's bytes before libplist reads them, because libplist walks nesting and
// object references by recursion and asserts on a text holding a NUL. Refused, with the reason:
// arrays and dictionaries nested deeper than the one nesting limit; in a binary list, an object
// that refers back to one that contains it, more objects reached than a bound, references or
// offsets outside the file; a NUL inside a text or key (or anywhere in an XML list).
// None when libplist may read the bytes.
std::optional<std::string> propertyListProblem(std::string_view bytes);

}  // namespace zorvan::platform
