#pragma once

#include <memory>

#include "platform/observation/State.h"
#include "platform/ui/View.h"
#include "presentation/router/ZorvanProfileDelegate.h"
#include "screens/account/ProfileViewModel.h"

namespace zorvan {

// The profile card: header, greeting and identifiers, the guest's explanation and link buttons,
// and the column of account actions. It makes its own view model, fills it each time it comes
// into view, and shows each optional part once the model has said so.
class Profile final : public platform::ui::View {
 public:
  Profile(std::shared_ptr<ZorvanProfileDelegate> delegate, bool isLandscape);
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  std::shared_ptr<ProfileViewModel> model;
  platform::State<bool> isLabel{false};
  platform::State<bool> isSnButton{false};
  platform::State<bool> isPortalId{false};
  platform::State<bool> isShareLogsButton{false};
  platform::State<bool> isDeleteAccountButton{false};
  bool isLandscape;

 private:
  platform::ui::Node header(const platform::ui::Environment& environment) const;
  platform::ui::Node labels(const platform::ui::Environment& environment) const;
  platform::ui::Node linkButtons() const;
};

}  // namespace zorvan
