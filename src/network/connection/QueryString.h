#pragma once

#include <optional>
#include <string>

#include <zorvan/Value.h>

namespace zorvan {

// "?" followed by "key=value&" for every entry, in the dictionary's order; the last "&" stays.
// Keys and value texts are percent-encoded outside the unreserved set, so no value can add an
// item or change the address. Absent or empty parameters give "?".
std::string queryString(const std::optional<Value>& parameters);

// A value's plain text: text unchanged, numbers in decimal, Booleans as "true"/"false",
// arrays and dictionaries as JSON.
std::string queryValueText(const Value& value);

}  // namespace zorvan
