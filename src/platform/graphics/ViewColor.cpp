/*
 * Builds the named colours as pairs of light and dark values and derives fainter ones from them.
 * The name takes part in comparison, so ViewColor::white() does not equal a plain colour with the
 * same values.
 */
#include "platform/graphics/ViewColor.h"

namespace zorvan::platform {

namespace {

Color rgb255(int r, int g, int b) { return Color{r / 255.0, g / 255.0, b / 255.0, 1}; }

}  // namespace

ViewColor ViewColor::white() { return ViewColor(Color{1, 1, 1, 1}, Color{1, 1, 1, 1}, "white"); }
ViewColor ViewColor::black() { return ViewColor(Color{0, 0, 0, 1}, Color{0, 0, 0, 1}, "black"); }
ViewColor ViewColor::clear() { return ViewColor(Color{0, 0, 0, 0}, Color{0, 0, 0, 0}, "clear"); }
ViewColor ViewColor::red() { return ViewColor(rgb255(255, 59, 48), rgb255(255, 69, 58), "red"); }
ViewColor ViewColor::green() { return ViewColor(rgb255(52, 199, 89), rgb255(48, 209, 88), "green"); }
ViewColor ViewColor::blue() { return ViewColor(rgb255(0, 122, 255), rgb255(10, 132, 255), "blue"); }
ViewColor ViewColor::primary() { return ViewColor(Color{0, 0, 0, 1}, Color{1, 1, 1, 1}, "primary"); }
ViewColor ViewColor::systemBackground() {
  return ViewColor(Color{1, 1, 1, 1}, Color{0, 0, 0, 1}, "systemBackground");
}
// Same values as blue(); only the name keeps the two apart.
ViewColor ViewColor::accent() { return ViewColor(rgb255(0, 122, 255), rgb255(10, 132, 255), "accentColor"); }

ViewColor ViewColor::withOpacity(double opacity) const {
  ViewColor copy = *this;
  // Multiplies and does not replace: 0.5 applied twice to an opaque colour gives 0.25, and clear()
  // stays at 0. The name is kept.
  copy.light_.opacity *= opacity;
  copy.dark_.opacity *= opacity;
  return copy;
}

}  // namespace zorvan::platform
