#include "network/connection/RequestLogLine.h"

#include <strings.h>

#include <array>

#include "network/connection/QueryString.h"
#include "platform/url/PercentEncoding.h"

namespace zorvan {

namespace {
constexpr std::array<std::string_view, 8> kSecretKeys = {
    "access_token", "token", "purchase_token", "session_secret_key", "client_secret", "secret", "password", "receipt",
};

}  // namespace

bool isSecretKey(std::string_view key) {
  for (auto secret : kSecretKeys) {
    if (key.size() == secret.size() && strncasecmp(key.data(), secret.data(), key.size()) == 0) return true;
  }
  return false;
}

Value maskedParameters(const Value& parameters) {
  if (parameters.is_object()) {
    Value masked = Value::object();
    for (const auto& [key, value] : parameters.items()) {
      masked[key] = isSecretKey(key) ? Value("") : maskedParameters(value);
    }
    return masked;
  }
  if (parameters.is_array()) {
    Value masked = Value::array();
    for (const auto& item : parameters) masked.push_back(maskedParameters(item));
    return masked;
  }
  return parameters;
}

std::string maskedAddress(const std::string& address) {
  const auto queryStart = address.find('?');
  if (queryStart == std::string::npos) return address;
  const auto fragment = address.find('#', queryStart);
  const std::string query = address.substr(queryStart + 1, fragment == std::string::npos ? std::string::npos
                                                                                          : fragment - queryStart - 1);
  std::string out = address.substr(0, queryStart + 1);
  std::size_t start = 0;
  for (;;) {
    auto end = query.find('&', start);
    std::string item = query.substr(start, end == std::string::npos ? std::string::npos : end - start);
    auto eq = item.find('=');
    if (eq != std::string::npos && isSecretKey(platform::percentDecode(item.substr(0, eq)).value_or(item.substr(0, eq)))) item.erase(eq + 1);
    out += item;
    if (end == std::string::npos) break;
    out += '&';
    start = end + 1;
  }
  if (fragment != std::string::npos) out += address.substr(fragment);
  return out;
}

std::string requestLogLine(const std::string& address, const std::optional<Value>& parameters) {
  std::optional<Value> shown;
  if (parameters) shown = maskedParameters(*parameters);
  return "HTTP request " + maskedAddress(address) + queryString(shown);
}

}  // namespace zorvan
