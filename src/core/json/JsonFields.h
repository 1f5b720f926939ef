#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <zorvan/Value.h>

namespace zorvan {

// Typed reads of one key of a JSON object (a service answer, a stored record). A missing key,
// a value of another kind or a number that does not fit counts as absent; nothing throws,
// whatever the value holds.

// A JSON number with an integral value that fits a signed 64-bit integer.
std::optional<std::int64_t> integerField(const Value& object, const char* key);
// A JSON string.
std::optional<std::string> textField(const Value& object, const char* key);

}  // namespace zorvan
