/*
 * Turns a parameter dictionary into the query text used for GET addresses and log lines.
 */
#include "network/connection/QueryString.h"

#include "platform/url/PercentEncoding.h"

namespace zorvan {

std::string queryValueText(const Value& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  // Compact JSON, so ["a",1] has no spaces. The replace handler swaps malformed UTF-8 for U+FFFD
  // where the default would throw; null becomes "null".
  return value.dump(-1, ' ', false, Value::error_handler_t::replace);
}

std::string queryString(const std::optional<Value>& parameters) {
  std::string query = "?";
  if (!parameters || !parameters->is_object()) return query;
  for (const auto& [key, value] : parameters->items()) {
    query += platform::percentEncodeQueryComponent(key);
    query += '=';
    query += platform::percentEncodeQueryComponent(queryValueText(value));
    query += '&';
  }
  return query;
}

}  // namespace zorvan
