#include "network/connection/QueryString.h"

namespace zorvan {

std::string percentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::string queryValueText(const Value& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  return value.dump(-1, ' ', false, Value::error_handler_t::replace);
}

std::string queryString(const std::optional<Value>& parameters) {
  std::string query = "?";
  if (!parameters || !parameters->is_object()) return query;
  for (const auto& [key, value] : parameters->items()) {
    query += percentEncode(key);
    query += '=';
    query += percentEncode(queryValueText(value));
    query += '&';
  }
  return query;
}

}  // namespace zorvan
