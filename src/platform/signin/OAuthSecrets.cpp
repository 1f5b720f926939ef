/*
 * Makes a sign-in's random texts and hashes with OpenSSL and encodes both as base64url, so they
 * need no escaping in a query. Nothing is kept between calls.
 */
#include "platform/signin/OAuthSecrets.h"

#include "platform/crypto/RandomBytes.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <vector>

namespace zorvan::platform {

std::string randomUrlSafeText(std::size_t bytes) {
  std::vector<unsigned char> buffer(bytes);
  // RAND_bytes answers 1 on success; after anything else the buffer's content must not be used.
  if (bytes == 0 || RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1) return {};
  return base64UrlEncode(std::string(buffer.begin(), buffer.end()));
}

std::string pkceChallengeS256(const std::string& verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return base64UrlEncode(std::string(reinterpret_cast<const char*>(digest), sizeof digest));
}

}  // namespace zorvan::platform
