/*
 * Turns a JSON text into an object and reads its fields by kind, so that a missing key and a value
 * of the wrong kind look the same to the caller.
 */
#include "platform/store/StoreJson.h"

#include "platform/json/BoundedJson.h"

namespace zorvan::platform::store {

namespace {
constexpr std::size_t kMaxBytes = 1 << 20;
}  // namespace

std::optional<Value> parseStoreJson(const std::string& text) {
  auto parsed = parseJson(text, nullptr, kMaxBytes);
  if (parsed && parsed->is_object()) return parsed;
  return std::nullopt;
}

std::optional<std::string> textField(const Value& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::int64_t> integerField(const Value& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  // A number above INT64_MAX would wrap to a negative one in the conversion below, so
  // 9223372036854775808 counts as absent.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  return it->get<std::int64_t>();
}

const Value* arrayField(const std::optional<Value>& object, const char* key) {
  if (!object || !object->is_object()) return nullptr;
  auto it = object->find(key);
  if (it == object->end() || !it->is_array()) return nullptr;
  // Points into the caller's object, so it holds only while that object lives unchanged.
  return &*it;
}

}  // namespace zorvan::platform::store
