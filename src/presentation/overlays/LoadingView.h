#pragma once

#include "platform/ui/View.h"

namespace zorvan {

// The spinning indicator the router shows over the game while the library waits for an answer:
// white in the dark appearance, black in the light one, centred in 120 by 120 points.
class LoadingView final : public platform::ui::View {
 public:
  platform::ui::Node body(const platform::ui::Environment& environment) const override;
};

}  // namespace zorvan
