#pragma once

#include "platform/ui/View.h"

namespace zorvan {

// The troubles dialog; it makes its own view model.
class TroublesDialogView final : public platform::ui::View {
 public:
  platform::ui::Node body(const platform::ui::Environment& environment) const override;
};

}  // namespace zorvan
