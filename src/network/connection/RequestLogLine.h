#pragma once

#include <optional>
#include <string>
#include <vector>

#include <zorvan/Value.h>

namespace zorvan {

// Whether the values under this key are secrets that no log line may show (tokens, receipts,
// client secrets, passwords); compared without case (platform::isSecretKey).
bool isSecretKey(std::string_view key);

// The parameters with the value of every secret key emptied, at any depth.
Value maskedParameters(const Value& parameters);

// The address with the value of every secret query item emptied (the key and "=" stay).
std::string maskedAddress(const std::string& address);

// The secrets a request carries by value (its session token, the secret items of its address and
// its parameters), for masking wherever they show up while the request is on its way.
std::vector<std::string> requestSecrets(const std::string& address, const std::optional<std::string>& token,
                                        const std::optional<Value>& parameters);

// "HTTP request " + the address + the query text of the parameters, secrets left out.
std::string requestLogLine(const std::string& address, const std::optional<Value>& parameters);

}  // namespace zorvan
