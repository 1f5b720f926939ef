/*
 * Hashes the bytes in one OpenSSL call and throws when that fails, so a caller never gets a
 * partial digest.
 */
#include "platform/crypto/Sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

#include "platform/text/HexDigits.h"

namespace zorvan::platform {

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 is not available");
  }
  std::string hex;
  hex.reserve(length * 2);
  // Only the `length` bytes OpenSSL filled are written, high half first.
  for (unsigned int i = 0; i < length; ++i) {
    hex += lowerHexDigit(digest[i] >> 4);
    hex += lowerHexDigit(digest[i]);
  }
  return hex;
}

}  // namespace zorvan::platform
