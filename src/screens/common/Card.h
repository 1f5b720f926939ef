#pragma once

#include <optional>
#include <string>

#include "platform/ui/Node.h"

namespace zorvan {

// The look shared by the library's cards, in this order: the system background, a rounded
// rectangle with continuous corners, a soft black shadow.
platform::ui::Node cardSurface(platform::ui::Node content, double cornerRadius = 15);
// The surface, then a frame from no minimum to the maximum size.
platform::ui::Node card(platform::ui::Node content, double maxWidth, double cornerRadius = 15,
                        std::optional<double> maxHeight = std::nullopt);

// A card's header: bold 14-point text, white in dark mode and black in light mode, with the
// standard padding above it.
platform::ui::Node cardHeader(const std::string& text, const platform::ui::Environment& environment);
// The separator of the colour scheme.
platform::ui::Node cardSeparator(const platform::ui::Environment& environment);
// The grey of a card's texts: one hex colour in dark mode, another in light mode.
platform::ViewColor cardGrey(const platform::ui::Environment& environment, const char* darkHex, const char* lightHex);
// The grey most cards use: "706863" dark, "959398" light.
platform::ViewColor cardGrey(const platform::ui::Environment& environment);

}  // namespace zorvan
