#pragma once

#include <functional>

#include "platform/graphics/Geometry.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Node.h"

namespace zorvan::platform::ui {

// The platform's standard amounts, used where a screen asks for the default one.
inline constexpr double kDefaultPadding = 16;
inline constexpr double kDefaultSpacing = 8;
// What a view that takes any space it is given (a colour, a shape, a reader) is when it is offered
// none in particular.
inline constexpr double kUnspecifiedLength = 10;
// The platform's indeterminate progress indicator.
inline constexpr double kProgressIndicatorSide = 20;

// Builds a geometry reader's content for the space it was given (the hosting controller does).
using ReaderContent = std::function<void(Node& reader, const GeometryProxy& proxy)>;

// Resolves the frame of every node of a rendered tree in window points. The tree is offered the
// window's area inside its safe-area insets and centred in it; each node answers the size it takes
// for what it is offered, its modifiers from the innermost out, as the platform's layout does:
// - padding adds its insets (the standard 16 points where none is given);
// - a fixed frame takes its given width or height, a flexible frame clamps what it is offered to
//   its minimum and maximum, a fixed size offers its content no limit on that axis;
// - stacks share their length among their children, the least flexible first, with the standard
//   8 points between two children unless a spacing is given; an empty node takes no room and no
//   spacing;
// - texts are measured with their font's metrics and wrap at the width they are offered;
// - colours, shapes, readers, widgets and resizable images take what they are offered; a scroll
//   view offers its content no limit along its axis.
// A frame is read from `Node::frames`.
void layoutTree(Node& root, Size window, EdgeInsets safeArea, const ReaderContent& readerContent);

}  // namespace zorvan::platform::ui
