/*
 * Turns raw bytes into URL-safe text, and text into its raw SHA-256 digest, which can be passed on
 * to the encoder.
 */
#pragma once

#include <string>

#include <openssl/sha.h>

namespace zorvan::emulator {

// Base64 with the URL-safe alphabet and no padding (JWT parts, PKCE challenges).
inline std::string base64Url(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    buffer = (buffer << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += kAlphabet[(buffer >> bits) & 63];
    }
  }
  // Left-over bits are padded with zeros on the right: "M" (01001101) gives 010011, "T", then 01
  // becomes 010000, "Q".
  if (bits > 0) out += kAlphabet[(buffer << (6 - bits)) & 63];
  return out;
}

inline std::string sha256(const std::string& text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  // Raw bytes, not hex; the explicit length keeps zero bytes inside the digest.
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

}  // namespace zorvan::emulator
