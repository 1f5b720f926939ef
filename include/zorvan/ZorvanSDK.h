#pragma once

#include <cstdint>
#include <string>

#include <zorvan/Error.h>

namespace zorvan {

// The game's entry point into the library.
class ZorvanSDK {
 public:
  // The library's error codes and domain. They need no initialisation and create nothing.
  static constexpr std::int64_t errorSnInitialized() { return 1; }
  static constexpr std::int64_t errorUnknown() { return 2; }
  static constexpr std::int64_t errorYandexLogin() { return 3; }
  static constexpr std::int64_t errorNotModel() { return 6; }
  static constexpr std::int64_t errorNotInitialized() { return 7; }
  static constexpr std::int64_t errorConnection() { return 9; }
  static constexpr std::int64_t errorCanceled() { return 10; }
  static constexpr std::int64_t errorInvalidToken() { return 12; }
  static constexpr std::int64_t errorPaymentTokenIsNill() { return 13; }
  static constexpr std::int64_t errorPaymentGetProductNotIds() { return 22; }
  static constexpr std::int64_t errorPaymentProcessing() { return 23; }
  static std::string errorDomain() { return kZorvanErrorDomain; }
};

}  // namespace zorvan
