// The hex digests of Sha1.h and Sha256.h, both through OpenSSL's one-shot digest.
#include <openssl/evp.h>

#include <stdexcept>
#include <string>

#include "platform/crypto/Sha1.h"
#include "platform/crypto/Sha256.h"
#include "platform/text/HexDigits.h"

namespace zorvan::platform {

namespace {

// EVP_Digest sets `length` to the algorithm's real digest size, so one loop serves both callers:
// 20 bytes become 40 digits for SHA-1, 32 become 64 for SHA-256. `name` is used in the exception
// text alone.
std::string hexDigest(std::string_view bytes, const EVP_MD* algorithm, const char* name) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, algorithm, nullptr) != 1) {
    throw std::runtime_error(std::string(name) + " is not available");
  }
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    hex += lowerHexDigit(digest[i] >> 4);
    // Takes the whole byte and relies on lowerHexDigit using its low four bits: 0xA7 gives "a7".
    hex += lowerHexDigit(digest[i]);
  }
  return hex;
}

}  // namespace

std::string sha1Hex(std::string_view bytes) { return hexDigest(bytes, EVP_sha1(), "SHA-1"); }

std::string sha256Hex(std::string_view bytes) { return hexDigest(bytes, EVP_sha256(), "SHA-256"); }

}  // namespace zorvan::platform
