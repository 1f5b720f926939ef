#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <zorvan/Value.h>

namespace zorvan {

// The session token issued by the account service at every successful sign-in.
// Its numbers are stored as given; the library never treats a token as expired by itself.
class ZorvanToken {
 public:
  ZorvanToken(std::optional<std::string> accessToken, std::int64_t expires, std::int64_t expiresIn);

  // From an answer dictionary: "access_token" (text, else "-"), "expires" and "expires_in"
  // (numbers, else 0). No dictionary gives a token without an access token.
  static ZorvanToken fromJson(const std::optional<Value>& json);
  // From the name/value pairs of a sign-in redirect: only the three token keys are kept.
  static ZorvanToken fromUrlData(const Value& urlData);
  // From a keyed archive written by encode().
  static ZorvanToken fromCoder(const Value& archive);
  // Writes the token into a keyed archive under the server's field names.
  void encode(Value& archive) const;

  // Copies the other token's access token; the numbers stay.
  void update(const ZorvanToken& other);

  const std::optional<std::string>& accessToken() const { return accessToken_; }
  void setAccessToken(std::optional<std::string> value) { accessToken_ = std::move(value); }
  std::int64_t expires() const { return expires_; }
  void setExpires(std::int64_t value) { expires_ = value; }
  std::int64_t expiresIn() const { return expiresIn_; }
  void setExpiresIn(std::int64_t value) { expiresIn_ = value; }

  bool operator==(const ZorvanToken&) const = default;

 private:
  std::optional<std::string> accessToken_;
  std::int64_t expires_ = 0;
  std::int64_t expiresIn_ = 0;
};

}  // namespace zorvan
