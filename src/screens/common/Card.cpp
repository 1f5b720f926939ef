/*
 * Builds the pieces the screens share, so that their cards look alike: surface, sized card,
 * header, separator and text grey. card() wraps cardSurface() in a frame, and the colours follow
 * the environment's dark mode.
 */
#include "screens/common/Card.h"

#include "presentation/color/ColorFromHex.h"
#include "presentation/widgets/LineView.h"

namespace zorvan {

using namespace platform::ui;

Node cardSurface(Node content, double cornerRadius) {
  // The shadow comes after the clipping, because a clip applied later would cut off the part that
  // falls outside the rounded shape.
  return std::move(content)
      .background(ViewColor::systemBackground())
      .clipShape(Shape::roundedRectangle(cornerRadius, platform::ui::CornerStyle::continuous))
      .shadow(ViewColor::white(0, 0.33), 20, 0, 0);
}

Node card(Node content, double maxWidth, double cornerRadius, std::optional<double> maxHeight) {
  FlexibleFrame frame;
  frame.minWidth = 0;
  frame.maxWidth = maxWidth;
  // Without a maximum height the frame sets no height bounds at all, and just the width is
  // limited.
  if (maxHeight) {
    frame.minHeight = 0;
    frame.maxHeight = maxHeight;
  }
  return cardSurface(std::move(content), cornerRadius).frame(frame);
}

Node cardHeader(const std::string& header, const Environment& environment) {
  return text(header)
      .bold()
      .font(Font::system(14))
      .foregroundColor(environment.isDark() ? ViewColor::white() : ViewColor::black())
      .padding(Edge::top);
}

Node cardSeparator(const Environment& environment) {
  return environment.isDark() ? DarkLineView().body(environment) : LineView().body(environment);
}

platform::ViewColor cardGrey(const Environment& environment, const char* darkHex, const char* lightHex) {
  return colorFromHex(environment.isDark() ? darkHex : lightHex);
}

platform::ViewColor cardGrey(const Environment& environment) { return cardGrey(environment, "706863", "959398"); }

}  // namespace zorvan
