#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Pixels.h"

namespace zorvan::platform::ui {

// A rectangle with rounded corners in pixels (radius 0: square corners), as the screens' shapes,
// clips and borders need it.
struct RoundedRect {
  Rect rect;
  double radius = 0;
};

// Pixels being drawn: anti-aliased rounded rectangles filled or stroked, straight lines, pictures
// and coverage masks (glyphs) blended over what is there, inside a stack of rounded clips.
// Coordinates are pixels.
class Canvas {
 public:
  explicit Canvas(Pixels& target) : target_(target) {}

  void pushClip(const RoundedRect& clip) { clips_.push_back(clip); }
  void popClip() { clips_.pop_back(); }

  void fill(const RoundedRect& shape, const Color& color);
  // A border of the given width centred on the shape's outline.
  void stroke(const RoundedRect& shape, double lineWidth, const Color& color);
  void line(double x0, double y0, double x1, double y1, double lineWidth, const Color& color);
  // A picture stretched into the rectangle; `tint` replaces its colours and keeps its alpha.
  void picture(const Pixels& source, const Rect& into, double opacity, const Color* tint = nullptr);
  // An 8-bit coverage mask (a glyph) with its top-left corner at (x, y).
  void mask(const std::uint8_t* coverage, int width, int height, int pitch, int x, int y, const Color& color);

 private:
  template <class Coverage>
  void cover(const Rect& bounds, const Color& color, Coverage&& coverage);
  double clipCoverage(double x, double y) const;
  void blend(int x, int y, const Color& color, double alpha);

  Pixels& target_;
  std::vector<RoundedRect> clips_;
};

}  // namespace zorvan::platform::ui
