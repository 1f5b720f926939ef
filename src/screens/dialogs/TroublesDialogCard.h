#pragma once

#include <memory>

#include "platform/ui/View.h"
#include "screens/dialogs/TroublesDialogViewModel.h"

namespace zorvan {

// The troubles dialog's card: header, explanatory text, the identifier to copy, send logs and
// contact support.
class DialogView final : public platform::ui::View {
 public:
  DialogView(std::shared_ptr<TroublesDialogViewModel> model, bool isLandscape)
      : model(std::move(model)), isLandscape(isLandscape) {}
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  std::shared_ptr<TroublesDialogViewModel> model;
  bool isLandscape;
};

// The card's header: the title, the library version and the close icon.
class HeaderDialogView final : public platform::ui::View {
 public:
  HeaderDialogView(std::shared_ptr<TroublesDialogViewModel> model, bool isLandscape)
      : model(std::move(model)), isLandscape(isLandscape) {}
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  std::shared_ptr<TroublesDialogViewModel> model;
  bool isLandscape;
};

}  // namespace zorvan
