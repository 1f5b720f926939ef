#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/FontMetrics.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Font.h"

namespace zorvan::platform::ui {

// The metrics a font is measured with: a registered font by its PostScript name; the system font
// (and a name nothing registered) as Roboto, bold from the semibold weight up or with the bold
// trait: the registered Roboto, else the resource bundle's file. None when no font file is at
// hand; texts are then measured at half an em per character.
std::shared_ptr<const FontMetrics> metricsFor(const Font& font);

// The size of a text set in a font: words wrapped to `width` (a word wider than it broken between
// characters), one line per paragraph when there is no width, at most `lineLimit` lines.
// One line of a wrapped text: its characters (without the spaces at its break) and their width.
struct TextLine {
  std::u32string characters;
  double width = 0;
};

// The lines a text is set in at a width (none: one line per paragraph), as measureText breaks them.
std::vector<TextLine> breakLines(const std::string& text, const Font& font, std::optional<double> width);

Size measureText(const std::string& text, const Font& font, std::optional<double> width,
                 std::optional<int> lineLimit = std::nullopt);

}  // namespace zorvan::platform::ui
