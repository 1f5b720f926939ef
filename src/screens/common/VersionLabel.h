#pragma once

#include "platform/ui/Node.h"

namespace zorvan {

// "SDK: <version>" (8 points unless told), in the card's grey, inset from the top and leading edges.
platform::ui::Node versionLabel(const platform::ViewColor& color, double size = 8);

}  // namespace zorvan
