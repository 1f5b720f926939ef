#include "network/connection/RequestLogLine.h"

#include <strings.h>

#include <array>

#include "network/connection/QueryString.h"

namespace zorvan {

namespace {
constexpr std::array<std::string_view, 8> kSecretKeys = {
    "access_token", "token", "purchase_token", "session_secret_key", "client_secret", "secret", "password", "receipt",
};

std::string percentDecode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}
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
    if (eq != std::string::npos && isSecretKey(percentDecode(item.substr(0, eq)))) item.erase(eq + 1);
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
