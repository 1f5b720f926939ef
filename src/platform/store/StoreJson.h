#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <zorvan/Value.h>

namespace zorvan::platform::store {

// The JSON object of a store answer or of the queue's file: none when the text is larger than
// 1 MiB, too deep, malformed, or not an object.
std::optional<Value> parseStoreJson(const std::string& text);

// A field of an object when it has that kind, else none.
std::optional<std::string> textField(const Value& object, const char* key);
std::optional<std::int64_t> integerField(const Value& object, const char* key);
// The array under the key, or null when there is none.
const Value* arrayField(const std::optional<Value>& object, const char* key);

}  // namespace zorvan::platform::store
