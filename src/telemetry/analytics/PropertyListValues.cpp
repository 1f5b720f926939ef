/*
 * Prunes event values by recursion, and merges dictionaries without overwriting.
 */
#include "telemetry/analytics/PropertyListValues.h"

namespace zorvan {

namespace {

// Event values nest a level or two; deeper members are left out rather than walked.
constexpr int kMaxDepth = 16;

// At depth 16 a text or number still stays, but a dictionary or array is dropped.
bool keep(const Value& member, int depth) {
  return !member.is_null() && (depth < kMaxDepth || !member.is_structured());
}

// Builds a new value; depth is the nesting level of `value`, 0 at the top. A null passed as the
// value itself comes back as null.
Value propertyListForm(const Value& value, int depth) {
  if (value.is_object()) {
    Value out = Value::object();
    for (const auto& [key, member] : value.items()) {
      if (keep(member, depth)) out[key] = propertyListForm(member, depth + 1);
    }
    return out;
  }
  if (value.is_array()) {
    Value out = Value::array();
    for (const auto& member : value) {
      if (keep(member, depth)) out.push_back(propertyListForm(member, depth + 1));
    }
    return out;
  }
  return value;
}

}  // namespace

Value propertyListForm(const Value& value) { return propertyListForm(value, 0); }

// A key that holds null counts as present. When `into` is no dictionary, its old content is lost.
void mergeKeepingExisting(Value& into, const Value& values) {
  if (!values.is_object()) return;
  if (!into.is_object()) into = Value::object();
  for (const auto& [key, value] : values.items()) {
    if (!into.contains(key)) into[key] = value;
  }
}

}  // namespace zorvan
