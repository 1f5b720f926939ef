/*
 * Lays out the picture strip of a skinned button, then puts the label over it.
 */
#include "screens/rating/SkinnedButton.h"

namespace zorvan {

using namespace platform::ui;

Node skinnedButtonLabel(const std::array<std::optional<platform::Image>, 3>& pieces, double centerMaxWidth,
                        Node label, const std::optional<platform::ViewColor>& labelColor) {
  std::vector<Node> row;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (!pieces[i]) {
      row.push_back(empty());
      continue;
    }
    // Index 1 is the centre piece. With centerMaxWidth 80 the strip is at most 10 + 80 + 10 = 100
    // points wide, as the row has no spacing.
    const bool middle = i == 1;
    FlexibleFrame frame;
    frame.maxWidth = middle ? centerMaxWidth : 10;
    frame.maxHeight = 40;
    auto piece = image(*pieces[i]).renderingMode(TemplateRenderingMode::original).resizable().frame(frame);
    row.push_back(middle ? std::move(piece).scaledToFill() : std::move(piece).scaledToFit());
  }
  // Without a colour the label keeps whatever its caller gave it.
  if (labelColor) label = std::move(label).foregroundColor(*labelColor);
  return zstack({hstack(std::move(row), VerticalAlignment::center, 0), std::move(label)});
}

}  // namespace zorvan
