/*
 * Paints antialiased shapes, pictures and coverage masks into a buffer of four bytes per pixel.
 * Fills, strokes and lines give cover a function that turns a pixel centre's distance from the
 * shape into coverage; picture and mask run loops of their own. All of them multiply in the clips
 * and end in blend, which mixes the colour into the pixel.
 */
#include "platform/ui/paint/Canvas.h"

#include <algorithm>
#include <cmath>

namespace zorvan::platform::ui {

namespace {

// Signed distance from a point to a rounded rectangle's outline: negative inside.
double distance(const RoundedRect& shape, double x, double y) {
  const Rect& r = shape.rect;
  // At most half the shorter side: a 100 by 20 rectangle with radius 50 is drawn with radius 10.
  const double radius = std::clamp(shape.radius, 0.0, std::min(r.width, r.height) / 2);
  // qx and qy tell how far the point lies beyond the inner rectangle whose corners are the arcs'
  // centres; they are negative within it.
  const double qx = std::abs(x - (r.x + r.width / 2)) - (r.width / 2 - radius);
  const double qy = std::abs(y - (r.y + r.height / 2)) - (r.height / 2 - radius);
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  // For a 10 by 10 square at the origin with radius 0, (12, 5) has qx 2 and qy -5 and gives 2; (5,
  // 4) has -5 and -4 and gives -4.
  return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

// How much of a pixel at that distance from an edge is covered.
double coverageAt(double signedDistance) { return std::clamp(0.5 - signedDistance, 0.0, 1.0); }

Rect grown(const Rect& r, double by) { return Rect{r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }

// The pixels a rectangle touches, inside the target.
struct Span {
  // x1 and y1 are one past the last pixel. A rectangle from 2.3 to 4.1 covers pixels 2, 3 and 4;
  // one outside the target leaves an empty range.
  int x0, y0, x1, y1;
};
Span spanOf(const Rect& r, const Pixels& target) {
  return Span{std::max(0, static_cast<int>(std::floor(r.x))), std::max(0, static_cast<int>(std::floor(r.y))),
              std::min(target.width, static_cast<int>(std::ceil(r.maxX()))),
              std::min(target.height, static_cast<int>(std::ceil(r.maxY())))};
}

std::uint8_t channel(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

}  // namespace

template <class Coverage>
void Canvas::cover(const Rect& bounds, const Color& color, Coverage&& coverage) {
  const Span span = spanOf(bounds, target_);
  for (int y = span.y0; y < span.y1; ++y) {
    for (int x = span.x0; x < span.x1; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      const double alpha = coverage(cx, cy);
      if (alpha <= 0) continue;
      blend(x, y, color, alpha * clipCoverage(cx, cy));
    }
  }
}

double Canvas::clipCoverage(double x, double y) const {
  double alpha = 1;
  // Clips intersect by multiplying: two that each half cover the pixel leave a quarter. With no
  // clips the result is 1.
  for (const auto& clip : clips_) alpha *= coverageAt(distance(clip, x, y));
  return alpha;
}

void Canvas::blend(int x, int y, const Color& color, double alpha) {
  const double a = std::clamp(color.opacity * alpha, 0.0, 1.0);
  if (a <= 0) return;
  // Does no bounds check, so callers must keep x and y inside the target.
  auto* p = &target_.rgba[(static_cast<std::size_t>(y) * target_.width + x) * 4];
  // Source over, on straight (not premultiplied) alpha.
  const double da = p[3] / 255.0;
  const double oa = a + da * (1 - a);
  auto mix = [&](double source, std::uint8_t destination) {
    // Divides by the resulting alpha because colours are stored straight. Red at half opacity over
    // a clear pixel stays 255 red with alpha 128, rather than darkening.
    return oa > 0 ? (source * a + destination / 255.0 * da * (1 - a)) / oa : 0.0;
  };
  p[0] = channel(mix(color.red, p[0]));
  p[1] = channel(mix(color.green, p[1]));
  p[2] = channel(mix(color.blue, p[2]));
  p[3] = channel(oa);
}

void Canvas::fill(const RoundedRect& shape, const Color& color) {
  // Coverage fades out half a pixel beyond the outline, so the bounds grow by one to keep that
  // soft edge.
  cover(grown(shape.rect, 1), color, [&](double x, double y) { return coverageAt(distance(shape, x, y)); });
}

void Canvas::stroke(const RoundedRect& shape, double lineWidth, const Color& color) {
  const double half = std::max(lineWidth, 0.0) / 2;
  cover(grown(shape.rect, half + 1), color,
        [&](double x, double y) { return coverageAt(std::abs(distance(shape, x, y)) - half); });
}

void Canvas::line(double x0, double y0, double x1, double y1, double lineWidth, const Color& color) {
  // Lines thinner than one pixel are drawn one pixel wide.
  const double half = std::max(lineWidth, 1.0) / 2;
  const double dx = x1 - x0, dy = y1 - y0;
  const double length2 = dx * dx + dy * dy;
  const Rect bounds{std::min(x0, x1) - half - 1, std::min(y0, y1) - half - 1, std::abs(dx) + 2 * half + 2,
                    std::abs(dy) + 2 * half + 2};
  cover(bounds, color, [&](double x, double y) {
    // The nearest point of the segment, as a fraction of its length; clamping it gives round ends.
    // From (0, 0) to (10, 0), the point (12, 0) gets 1.2 clamped to 1, so its distance is 2. A
    // segment of no length becomes a dot.
    const double t = length2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / length2, 0.0, 1.0) : 0.0;
    return coverageAt(std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) - half);
  });
}

void Canvas::picture(const Pixels& source, const Rect& into, double opacity, const Color* tint) {
  if (source.isEmpty() || into.width <= 0 || into.height <= 0) return;
  const RoundedRect area{into, 0};
  const Span span = spanOf(into, target_);
  for (int y = span.y0; y < span.y1; ++y) {
    for (int x = span.x0; x < span.x1; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      // Nearest sample of the source under the pixel's centre.
      const int sx = std::clamp(static_cast<int>((cx - into.x) / into.width * source.width), 0, source.width - 1);
      // Two source rows drawn 4 high give rows 0, 0, 1, 1. The clamp matters at a partly covered
      // edge: at height 4.2 the last pixel's centre, 4.5, would land on row 2.
      const int sy = std::clamp(static_cast<int>((cy - into.y) / into.height * source.height), 0, source.height - 1);
      const auto* s = &source.rgba[(static_cast<std::size_t>(sy) * source.width + sx) * 4];
      // A tint replaces the source's colours, leaving its alpha as the stencil.
      Color color = tint ? *tint : Color{s[0] / 255.0, s[1] / 255.0, s[2] / 255.0, 1};
      color.opacity = (tint ? tint->opacity : 1) * opacity * s[3] / 255.0;
      blend(x, y, color, coverageAt(distance(area, cx, cy)) * clipCoverage(cx, cy));
    }
  }
}

void Canvas::mask(const std::uint8_t* coverage, int width, int height, int pitch, int x, int y, const Color& color) {
  for (int row = 0; row < height; ++row) {
    const int ty = y + row;
    // Skips what falls off the target, so x and y may be negative.
    if (ty < 0 || ty >= target_.height) continue;
    for (int column = 0; column < width; ++column) {
      const int tx = x + column;
      if (tx < 0 || tx >= target_.width) continue;
      // Rows start pitch bytes apart, which can differ from width.
      const std::uint8_t value = coverage[row * pitch + column];
      if (value == 0) continue;
      blend(tx, ty, color, value / 255.0 * clipCoverage(tx + 0.5, ty + 0.5));
    }
  }
}

}  // namespace zorvan::platform::ui
