#include "core/json/JsonFields.h"

#include "core/storage/ValueReading.h"

namespace zorvan {

namespace {
const Value* member(const Value& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}
}  // namespace

std::optional<std::int64_t> integerField(const Value& object, const char* key) {
  const Value* value = member(object, key);
  // In an answer or a record a boolean is no number; "5.0" still counts as 5.
  if (!value || value->is_boolean()) return std::nullopt;
  return exactInt64(*value);
}

std::optional<std::string> textField(const Value& object, const char* key) {
  const Value* value = member(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

}  // namespace zorvan
