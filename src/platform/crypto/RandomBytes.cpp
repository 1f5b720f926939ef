/*
 * Draws random bytes through OpenSSL and converts bytes to hexadecimal or unpadded URL-safe Base64
 * and back from the latter. The functions share no state; randomHex builds on randomBytes and lets
 * its exception through.
 */
#include "platform/crypto/RandomBytes.h"

#include <openssl/rand.h>

#include <stdexcept>

#include "platform/text/HexDigits.h"

namespace zorvan::platform {

std::string randomBytes(std::size_t count) {
  std::string bytes(count, '\0');
  // A count of zero gives an empty string without asking the random source. RAND_bytes takes an
  // int, so `count` has to fit one.
  if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
    throw std::runtime_error("no random source");
  }
  return bytes;
}

std::string randomHex(std::size_t count) {
  const std::string bytes = randomBytes(count);
  std::string hex;
  hex.reserve(count * 2);
  for (unsigned char b : bytes) {
    hex += lowerHexDigit(b >> 4);
    hex += lowerHexDigit(b);
  }
  return hex;
}

std::string base64UrlEncode(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  // Exact length without padding: 1 byte needs 2 characters, 2 need 3, 3 need 4.
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One byte left over gives two characters, two give three, with the missing low bits as zeros:
  // the single byte 0xFF becomes "_w".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    if (i + 1 < bytes.size()) out += kAlphabet[(v >> 6) & 63];
  }
  return out;
}

std::optional<std::string> base64UrlDecode(std::string_view text) {
  // A lone last character carries 6 bits, too few for a byte, so no encoding has this length.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '-') v = 62;
    else if (c == '_') v = 63;
    else return std::nullopt;
    // Bits already written out are not cleared: they shift off the top, and the 0xFF mask below
    // hides them.
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

}  // namespace zorvan::platform
