/*
 * Builds tokens from JSON, URL data or an archive, and writes them to an archive. The readers
 * share int64Of for the two expiry numbers and put "-" in place of an access token that is missing
 * or not text, so malformed input still gives a token rather than an error. Of the readers, only
 * fromJson called without any JSON gives a token whose access token is absent.
 */
#include <zorvan/ZorvanToken.h>

#include <cmath>
#include <limits>

namespace zorvan {

namespace {
// A JSON number read as a signed 64-bit integer, fractions cut towards zero; anything else is 0.
std::int64_t int64Of(const Value& dictionary, const char* key) {
  auto it = dictionary.find(key);
  if (it == dictionary.end()) return 0;
  // Unsigned first: the JSON library counts unsigned numbers as integers too, and one above the
  // signed range must not wrap into a negative value.
  if (it->is_number_unsigned()) {
    auto u = it->get<std::uint64_t>();
    // For example, 9223372036854775807 is kept and 9223372036854775808 gives 0.
    return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? 0 : static_cast<std::int64_t>(u);
  }
  if (it->is_number_integer()) return it->get<std::int64_t>();
  if (it->is_number_float()) {
    double d = std::trunc(it->get<double>());
    // The bounds are -2^63 and 2^63 as doubles: the lower one fits the type and the upper is one
    // past its maximum, hence < and >=. Casting a double outside them would be undefined
    // behaviour.
    if (!std::isfinite(d) || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18) return 0;
    return static_cast<std::int64_t>(d);
  }
  return 0;
}
}  // namespace

ZorvanToken::ZorvanToken(std::optional<std::string> accessToken, std::int64_t expires, std::int64_t expiresIn)
    : accessToken_(std::move(accessToken)), expires_(expires), expiresIn_(expiresIn) {}

ZorvanToken ZorvanToken::fromJson(const std::optional<Value>& json) {
  if (!json) return ZorvanToken(std::nullopt, 0, 0);
  if (!json->is_object()) return ZorvanToken("-", 0, 0);
  auto it = json->find("access_token");
  std::string access = (it != json->end() && it->is_string()) ? it->get<std::string>() : "-";
  return ZorvanToken(std::move(access), int64Of(*json, "expires"), int64Of(*json, "expires_in"));
}

ZorvanToken ZorvanToken::fromUrlData(const Value& urlData) {
  Value kept = Value::object();
  if (urlData.is_object()) {
    for (const char* key : {"access_token", "expires", "expires_in"}) {
      if (auto it = urlData.find(key); it != urlData.end()) kept[key] = *it;
    }
  }
  return fromJson(kept);
}

ZorvanToken ZorvanToken::fromCoder(const Value& archive) {
  if (!archive.is_object()) return ZorvanToken("-", 0, 0);
  auto it = archive.find("access_token");
  std::string access = (it != archive.end() && it->is_string()) ? it->get<std::string>() : "-";
  return ZorvanToken(std::move(access), int64Of(archive, "expires"), int64Of(archive, "expires_in"));
}

void ZorvanToken::encode(Value& archive) const {
  if (!archive.is_object()) archive = Value::object();
  archive["expires"] = expires_;
  archive["expires_in"] = expiresIn_;
  if (accessToken_) archive["access_token"] = *accessToken_;
}

// Takes over the access token alone; both expiry numbers stay as they were.
void ZorvanToken::update(const ZorvanToken& other) { accessToken_ = other.accessToken_; }

}  // namespace zorvan
