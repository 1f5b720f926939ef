/*
 * Keeps secrets out of logs in two ways. The masking functions build the request's log line from
 * copies in which secret values are emptied, leaving the request itself untouched. requestSecrets
 * instead collects the secret values, so that they can be masked in other text while the request
 * runs. Both decide by key through isSecretKey.
 */
#include "network/connection/RequestLogLine.h"

#include <algorithm>
#include <vector>

#include "network/connection/QueryString.h"
#include "platform/json/BoundedJson.h"
#include "platform/secrets/SecretKeys.h"
#include "platform/url/PercentEncoding.h"

namespace zorvan {

bool isSecretKey(std::string_view key) { return platform::isSecretKey(key); }

Value maskedParameters(const Value& parameters) {
  if (parameters.is_object()) {
    Value masked = Value::object();
    for (const auto& [key, value] : parameters.items()) {
      // A secret key's value is replaced whole, even if it is an object or array; other values are
      // searched further down.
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

// With K as a secret key, "h/p?a=1&K=xyz#f" becomes "h/p?a=1&K=#f". Items without "=" and the
// fragment are copied as they are.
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
    // The key is decoded before the test, so a percent-encoded spelling of a secret key is
    // recognised too; a key that cannot be decoded is tested as written.
    if (eq != std::string::npos && isSecretKey(platform::percentDecode(item.substr(0, eq)).value_or(item.substr(0, eq)))) item.erase(eq + 1);
    out += item;
    if (end == std::string::npos) break;
    out += '&';
    start = end + 1;
  }
  if (fragment != std::string::npos) out += address.substr(fragment);
  return out;
}

std::vector<std::string> requestSecrets(const std::string& address, const std::optional<std::string>& token,
                                        const std::optional<Value>& parameters) {
  std::vector<std::string> secrets;
  if (token) secrets.push_back(*token);
  if (const auto queryStart = address.find('?'); queryStart != std::string::npos) {
    std::size_t start = queryStart + 1;
    while (start < address.size()) {
      // npos is the largest size_t, so min() picks whichever delimiter exists and gives npos when
      // neither does.
      const auto end = std::min(address.find('&', start), address.find('#', start));
      const std::string item = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
      const auto eq = item.find('=');
      if (eq != std::string::npos && isSecretKey(platform::percentDecode(item.substr(0, eq)).value_or(""))) {
        // Stored decoded, as the plain value is what other text would show; a value that cannot be
        // decoded is kept as written.
        secrets.push_back(platform::percentDecode(item.substr(eq + 1)).value_or(item.substr(eq + 1)));
      }
      if (end == std::string::npos || address[end] == '#') break;
      start = end + 1;
    }
  }
  if (parameters && platform::withinNestingLimit(*parameters)) {
    // Every text under a secret key, at any depth, walked without recursion.
    std::vector<std::pair<const Value*, bool>> pending{{&*parameters, false}};
    while (!pending.empty()) {
      // Copied out before the pop, since the pushes below may reallocate the vector. The pointers
      // stay valid because they refer into the caller's parameters, which do not change here.
      auto [value, secret] = pending.back();
      pending.pop_back();
      if (value->is_string()) {
        if (secret) secrets.push_back(value->get<std::string>());
      } else if (value->is_object()) {
        // The flag is inherited: with K as a secret key, {"K":{"a":["x"]}} yields "x" although "a"
        // itself is not secret.
        for (const auto& [key, member] : value->items()) pending.emplace_back(&member, secret || isSecretKey(key));
      } else if (value->is_array()) {
        for (const auto& item : *value) pending.emplace_back(&item, secret);
      }
    }
  }
  return secrets;
}

// Without parameters the line still ends in the "?" that queryString gives, as in "HTTP request
// h/p?".
std::string requestLogLine(const std::string& address, const std::optional<Value>& parameters) {
  std::optional<Value> shown;
  if (parameters) shown = maskedParameters(*parameters);
  return "HTTP request " + maskedAddress(address) + queryString(shown);
}

}  // namespace zorvan
