#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <zorvan/Value.h>

namespace zorvan::platform {

enum class PropertyListFormat { xml, binary };

// Reads an XML or binary property list. Dictionaries, arrays, texts, booleans, integers and reals
// map to their Value kinds; data becomes binary, a date its seconds since 1970.
// None (and *error, when given) for anything that is not a readable property list.
std::optional<Value> parsePropertyList(std::string_view bytes, std::string* error = nullptr);
std::optional<Value> readPropertyListFile(const std::string& path, std::string* error = nullptr);

// Writes a value as a property list; none when it holds a null, which has no property-list form.
std::optional<std::string> serializePropertyList(const Value& value, PropertyListFormat format);

}  // namespace zorvan::platform
