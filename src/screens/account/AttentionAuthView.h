/*
 * Declares a view over a shared model that supplies its texts and its close action.
 */
#pragma once

#include <memory>

#include "platform/ui/View.h"
#include "screens/account/AttentionAuthViewModel.h"

namespace zorvan {

// The sign-in attention screen.
class AttentionAuthView final : public platform::ui::View {
 public:
  explicit AttentionAuthView(std::shared_ptr<AttentionAuthViewModel> model);
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  // Must not be null: body uses it without a check.
  std::shared_ptr<AttentionAuthViewModel> model;
};

}  // namespace zorvan
