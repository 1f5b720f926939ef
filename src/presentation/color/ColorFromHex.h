#pragma once

#include <string_view>

#include "platform/graphics/ViewColor.h"

namespace zorvan {

// The colour of a hex text, as the screens and skins write their colours: characters that are not
// letters or digits are stripped from both ends, the rest is read as a hexadecimal number (an
// optional "0x", up to the first non-hex digit), and the number of characters picks the rule:
// 3 digits doubled, 6 opaque RGB, 8 ARGB. Any other count gives a practically invisible colour
// (red and green 1/255, blue 0, opacity 1/255). Never fails.
platform::ViewColor colorFromHex(std::string_view hex);

// Whether the text is a colour colorFromHex reads as meant: 3, 6 or 8 hex digits after the same
// trimming, nothing else.
bool isWellFormedHexColor(std::string_view hex);

}  // namespace zorvan
