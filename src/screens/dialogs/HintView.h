/*
 * Declares a view that keeps a shared model, which supplies the hint's paragraphs and closes the
 * dialog on a tap.
 */
#pragma once

#include <memory>

#include "platform/ui/View.h"
#include "screens/dialogs/HintViewModel.h"

namespace zorvan {

// The guest hint dialog.
class HintView final : public platform::ui::View {
 public:
  explicit HintView(std::shared_ptr<HintViewModel> model);
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  std::shared_ptr<HintViewModel> model;
};

}  // namespace zorvan
