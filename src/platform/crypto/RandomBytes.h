#pragma once

#include <cstddef>
#include <string>

namespace zorvan::platform {

// Bytes from the system's cryptographic random source (OpenSSL); throws when it has none.
std::string randomBytes(std::size_t count);
// Base64 with the URL-safe alphabet ("-", "_") and no padding.
std::string base64UrlEncode(const std::string& bytes);

}  // namespace zorvan::platform
