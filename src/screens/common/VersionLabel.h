#pragma once

#include "platform/ui/Node.h"

namespace zorvan {

// "SDK: <version>" in 8 points, in the card's grey, inset from the top and leading edges.
platform::ui::Node versionLabel(const platform::ViewColor& color);

}  // namespace zorvan
