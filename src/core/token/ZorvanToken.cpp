#include <zorvan/ZorvanToken.h>

#include "core/json/JsonFields.h"
#include "core/storage/ValueReading.h"

namespace zorvan {

namespace {
// A JSON number read as a signed 64-bit integer, fractions cut towards zero; anything else,
// a boolean or a number beyond the range included, is 0.
std::int64_t int64Of(const Value& dictionary, const char* key) {
  auto it = dictionary.find(key);
  if (it == dictionary.end() || it->is_boolean()) return 0;
  return truncatedInt64(*it).value_or(0);
}
}  // namespace

ZorvanToken::ZorvanToken(std::optional<std::string> accessToken, std::int64_t expires, std::int64_t expiresIn)
    : accessToken_(std::move(accessToken)), expires_(expires), expiresIn_(expiresIn) {}

ZorvanToken ZorvanToken::fromJson(const std::optional<Value>& json) {
  if (!json) return ZorvanToken(std::nullopt, 0, 0);
  if (!json->is_object()) return ZorvanToken("-", 0, 0);
  return ZorvanToken(textField(*json, "access_token").value_or("-"), int64Of(*json, "expires"),
                     int64Of(*json, "expires_in"));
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

// The archive holds the answer's own keys, read by the same rules.
ZorvanToken ZorvanToken::fromCoder(const Value& archive) { return fromJson(archive); }

void ZorvanToken::encode(Value& archive) const {
  if (!archive.is_object()) archive = Value::object();
  archive["expires"] = expires_;
  archive["expires_in"] = expiresIn_;
  if (accessToken_) archive["access_token"] = *accessToken_;
}

void ZorvanToken::update(const ZorvanToken& other) { accessToken_ = other.accessToken_; }

}  // namespace zorvan
