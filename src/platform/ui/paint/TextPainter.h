#pragma once

#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Font.h"
#include "platform/ui/Modifier.h"
#include "platform/ui/paint/Canvas.h"

namespace zorvan::platform::ui {

// How a text node is set: what it inherits from around it.
struct TextPaint {
  Font font = Font::body();
  Color color;
  TextAlignment alignment = TextAlignment::leading;
  std::optional<int> lineLimit;
};

// Draws a text into its laid-out frame (points, `scale` pixels each) with FreeType, broken into
// the same lines as the layout measured, from the same font's metrics. Without a font file the
// text is left out.
void paintText(Canvas& canvas, const std::string& text, const TextPaint& paint, const Rect& frame, double scale);

}  // namespace zorvan::platform::ui
