#pragma once

#include <string_view>

#include "platform/graphics/Color.h"

namespace zorvan {

// Reads the text as one hexadecimal number ("#", "0x" and surrounding white space allowed) and
// takes red, green and blue from its lowest 24 bits; the alpha is the argument. No digits give
// black; a number beyond 32 bits counts as all bits set.
platform::Color uiColorFromHex(std::string_view hex, double alpha);

}  // namespace zorvan
