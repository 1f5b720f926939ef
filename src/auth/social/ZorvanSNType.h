#pragma once

#include <optional>

namespace zorvan {

// The sign-in kinds a player can choose.
enum class ZorvanSNType : int {
  facebook = 0,
  vk = 1,
  ok = 2,
  apple = 3,
  yandex = 4,
  tarvo = 5,  // the publisher's own account (web sign-in)
  guest = 6,
};

// None for an integer outside 0 to 6.
inline std::optional<ZorvanSNType> makeSNType(int value) {
  if (value < 0 || value > 6) return std::nullopt;
  return static_cast<ZorvanSNType>(value);
}

}  // namespace zorvan
