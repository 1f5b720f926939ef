#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <zorvan/Value.h>

namespace zorvan::platform {

enum class PropertyListFormat { xml, binary };

// A date has no Value kind of its own: it is binary data of this subtype holding its seconds
// since 1970 (an IEEE double, big-endian), so that nothing reading numbers takes it for one.
inline constexpr std::uint8_t kPropertyListDateSubtype = 0xda;
Value propertyListDate(double secondsSince1970);
// The seconds since 1970 of a date made by propertyListDate; none for any other value.
std::optional<double> propertyListDateSeconds(const Value& value);

// Reads an XML or binary property list. Dictionaries, arrays, texts, booleans, integers and reals
// map to their Value kinds; data becomes binary, a date a propertyListDate.
// None (and *error, when given) for anything that is not a readable property list, and for one
// nested deeper than the nesting limit, with a binary object that refers back to one containing
// it, or with a NUL inside a text or key (see propertyListProblem).
std::optional<Value> parsePropertyList(std::string_view bytes, std::string* error = nullptr);
std::optional<Value> readPropertyListFile(const std::string& path, std::string* error = nullptr);

// Writes a value as a property list; none when it holds a null, which has no property-list form.
std::optional<std::string> serializePropertyList(const Value& value, PropertyListFormat format);

}  // namespace zorvan::platform
