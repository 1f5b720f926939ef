#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace zorvan {

// Server error codes of a failed sign-in that the library explains to the player on a screen
// of its own instead of reporting them.
class ZorvanInterCodeError {
 public:
  enum Case : std::int64_t {
    errorProgressBusied = 2002112,         // the game progress is bound to another account
    errorNoProgress = 2002113,             // there is no game progress
    errorEmailAlready = 2002111,           // the e-mail address is in use
    errorUserBan = 20840,                  // the user is banned
    errorUserDeleted = 20841,              // the user is deleted
    errorSocialIsAlreadyBusied = 2022790,  // the social account is bound to another account
  };

  constexpr ZorvanInterCodeError(Case value) : value_(value) {}  // NOLINT: a case is a value of the type

  // The case with this raw value; none for any other code.
  static constexpr std::optional<ZorvanInterCodeError> fromRawValue(std::int64_t rawValue) {
    switch (rawValue) {
      case errorProgressBusied:
      case errorNoProgress:
      case errorEmailAlready:
      case errorUserBan:
      case errorUserDeleted:
      case errorSocialIsAlreadyBusied:
        return ZorvanInterCodeError(static_cast<Case>(rawValue));
      default:
        return std::nullopt;
    }
  }

  constexpr std::int64_t rawValue() const { return value_; }
  // Cases compare and switch as themselves.
  constexpr operator Case() const { return value_; }  // NOLINT

 private:
  Case value_;
};

}  // namespace zorvan

template <>
struct std::hash<zorvan::ZorvanInterCodeError> {
  std::size_t operator()(const zorvan::ZorvanInterCodeError& code) const noexcept {
    return std::hash<std::int64_t>()(code.rawValue());
  }
};
