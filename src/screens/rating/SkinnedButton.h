#pragma once

#include <array>
#include <optional>

#include "platform/graphics/Image.h"
#include "platform/ui/Node.h"

namespace zorvan {

// A skinned button's label: three pictures side by side (ends 10 points wide scaled to fit, the
// middle one scaled to fill, all at most 40 points high; a missing picture draws nothing) with
// the label text in front.
platform::ui::Node skinnedButtonLabel(const std::array<std::optional<platform::Image>, 3>& pieces,
                                      double centerMaxWidth, platform::ui::Node label,
                                      const std::optional<platform::ViewColor>& labelColor);

}  // namespace zorvan
