/*
 * Appends parameters to an address as query items: valueText() turns a value into text, then
 * queryPart() makes it fit for the query.
 */
#include "core/utils/UrlWithQuery.h"

#include <algorithm>

#include "core/storage/ValueReading.h"
#include "platform/url/PercentEncoding.h"

namespace zorvan {

namespace {
std::string valueText(const Value& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_null()) return "";
  if (value.is_number()) return numberText(value).value_or("");
  // Arrays and objects as compact JSON.
  return value.dump(-1, ' ', false, Value::error_handler_t::replace);
}

std::string queryPart(std::string text) {
  // Spaces are replaced first, since encoding would leave none to find.
  std::replace(text.begin(), text.end(), ' ', '_');
  return platform::percentEncodeQueryComponent(text);
}
}  // namespace

std::string urlWithQuery(const std::string& base, const Value& parameters) {
  std::string url = base;
  if (url.find('?') == std::string::npos) {
    url += '?';
  } else if (url.back() != '?' && url.back() != '&') {
    url += '&';
  }
  if (!parameters.is_object()) return url;
  for (const auto& [key, value] : parameters.items()) {
    // The closing "&" lets the result serve as a base again: "u?a=1&" with b = 2 gives
    // "u?a=1&b=2&".
    url += queryPart(key) + "=" + queryPart(valueText(value)) + "&";
  }
  return url;
}

}  // namespace zorvan
