// Any text as a colour, through both colour readers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/utils/UiColorFromHex.h"
#include "presentation/color/ColorFromHex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)zorvan::uiColorFromHex(text, 1.0);
  (void)zorvan::colorFromHex(text);
  return 0;
}
