#pragma once

#include <cstdint>

namespace zorvan::platform {

// The interface orientations a window may take, as bits: the values the phone's mask has.
enum class InterfaceOrientationMask : std::uint64_t {
  portrait = 1u << 1,
  portraitUpsideDown = 1u << 2,
  landscapeRight = 1u << 3,
  landscapeLeft = 1u << 4,
  landscape = landscapeLeft | landscapeRight,
  allButUpsideDown = portrait | landscape,
  all = allButUpsideDown | portraitUpsideDown,
};

}  // namespace zorvan::platform
