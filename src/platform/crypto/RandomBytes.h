#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zorvan::platform {

// Bytes from the system's cryptographic random source (OpenSSL); throws when it has none.
std::string randomBytes(std::size_t count);
// `count` random bytes as lower-case hexadecimal digits (twice as many characters); throws as above.
std::string randomHex(std::size_t count);
// Base64 with the URL-safe alphabet ("-", "_") and no padding.
std::string base64UrlEncode(const std::string& bytes);
// Its inverse; none for a character outside the alphabet, "=" padding or an impossible length.
std::optional<std::string> base64UrlDecode(std::string_view text);

}  // namespace zorvan::platform
