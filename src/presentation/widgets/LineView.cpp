/*
 * Draws both separators through one helper that strokes a shared line shape, so they differ only
 * in the hex colour passed in.
 */
#include "presentation/widgets/LineView.h"

#include "presentation/color/ColorFromHex.h"

namespace zorvan {

using namespace platform::ui;

namespace {

Node line(const char* hex) {
  return stroke(customLineView(), std::nullopt, StrokeStyle{})
      .frame(std::nullopt, 1)
      .padding(Edges::horizontal())
      .foregroundColor(colorFromHex(hex));
}

}  // namespace

Shape customLineView() {
  return Shape::custom("CustomLineView", [](const Rect& rect) {
    Path path;
    // With y held at 0, a rectangle 300 wide gives a line from (0, 0) to (300, 0), whatever its
    // height.
    path.moveTo({0, 0});
    path.addLineTo({rect.width, 0});
    return path;
  });
}

Node LineView::body(const Environment&) const { return line("E4E1EA"); }

Node DarkLineView::body(const Environment&) const { return line("222123"); }

}  // namespace zorvan
