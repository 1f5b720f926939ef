#pragma once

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

}  // namespace zorvan
