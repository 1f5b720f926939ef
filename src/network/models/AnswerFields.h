#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <zorvan/Value.h>

namespace zorvan {

// Typed reads of one key of a service answer. A missing key, a value of another kind or a
// number that does not fit counts as absent; none of them throws, whatever the answer holds.

// A JSON number with an integral value that fits a signed 64-bit integer.
std::optional<std::int64_t> answerInteger(const Value& answer, const char* key);
// A JSON string.
std::optional<std::string> answerText(const Value& answer, const char* key);

}  // namespace zorvan
