/*
 * Declares a view that keeps a shared model, from which it takes its texts, its button actions and
 * the choice to show logout.
 */
#pragma once

#include <memory>

#include "platform/ui/View.h"
#include "screens/dialogs/AttentionViewModel.h"

namespace zorvan {

// The guest attention dialog.
class AttentionView final : public platform::ui::View {
 public:
  explicit AttentionView(std::shared_ptr<AttentionViewModel> model);
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  std::shared_ptr<AttentionViewModel> model;
};

}  // namespace zorvan
