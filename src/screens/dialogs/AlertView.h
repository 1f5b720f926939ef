/*
 * Declares a view over a shared model whose header, message and action are set from outside, as
 * its constructor fills just the button labels.
 */
#pragma once

#include <memory>

#include "platform/ui/View.h"
#include "screens/dialogs/AlertViewModel.h"

namespace zorvan {

// The two-button alert dialog.
class AlertView final : public platform::ui::View {
 public:
  explicit AlertView(std::shared_ptr<AlertViewModel> model);
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  std::shared_ptr<AlertViewModel> model;
};

}  // namespace zorvan
