#pragma once

#include "platform/ui/View.h"

namespace zorvan {

// The shape of both separators: one horizontal line along the top edge of its rectangle.
platform::ui::Shape customLineView();

// The light separator: a 1-point line across the width, inset at both ends, in "E4E1EA".
class LineView final : public platform::ui::View {
 public:
  platform::ui::Node body(const platform::ui::Environment& environment) const override;
};

// The dark separator, in "222123".
class DarkLineView final : public platform::ui::View {
 public:
  platform::ui::Node body(const platform::ui::Environment& environment) const override;
};

}  // namespace zorvan
