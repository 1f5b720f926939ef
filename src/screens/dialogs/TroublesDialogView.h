#pragma once

#include <functional>
#include <memory>

#include "platform/ui/View.h"
#include "screens/dialogs/TroublesDialogViewModel.h"

namespace zorvan {

// The troubles dialog: its card at most 350 points wide in portrait and 450 in landscape (in a
// scroll view when the landscape space is 375 points high or less). The card and a new view model
// are made again whenever the space it is given changes.
class TroublesDialogView final : public platform::ui::View {
 public:
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  // Makes the card's view models; tests count them.
  static std::function<std::shared_ptr<TroublesDialogViewModel>()>& modelFactory();
};

}  // namespace zorvan
