#pragma once

#include "platform/graphics/ColorScheme.h"
#include "platform/graphics/Pixels.h"
#include "platform/ui/Node.h"

namespace zorvan::platform::ui {

// Draws a laid-out screen tree, as its last render left it, over the pixels: window points times
// `scale`. Colours and shapes (filled or stroked, with rounded corners), backgrounds and overlays,
// clip shapes, opacity, the resource bundle's pictures, texts set with FreeType and the text
// input's box; shadows, system symbols and web pages are left out. Main thread only.
void paintScreen(const Node& root, ColorScheme scheme, double scale, Pixels& pixels);

}  // namespace zorvan::platform::ui
