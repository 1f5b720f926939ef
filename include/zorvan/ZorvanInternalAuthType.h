#pragma once

#include <cstdint>
#include <optional>

namespace zorvan {

// The kind of account a player signed in with.
class ZorvanInternalAuthType {
 public:
  enum Case : std::int64_t {
    authFacebook = 0,
    authVK = 1,
    authOdnoklassniki = 2,
    authApple = 3,
    authYandex = 4,
    authTarvo = 5,  // the publisher's own account
    authNone = 6,   // guest, or none
  };

  constexpr ZorvanInternalAuthType(Case value) : value_(value) {}  // NOLINT: a case is a value of the type

  // The kind with this raw value; none outside 0 to 6.
  static constexpr std::optional<ZorvanInternalAuthType> fromRawValue(std::int64_t rawValue) {
    if (rawValue < authFacebook || rawValue > authNone) return std::nullopt;
    return ZorvanInternalAuthType(static_cast<Case>(rawValue));
  }

  constexpr std::int64_t rawValue() const { return value_; }
  constexpr operator Case() const { return value_; }  // NOLINT

 private:
  Case value_;
};

}  // namespace zorvan
