#pragma once

#include <memory>

#include "platform/observation/State.h"
#include "platform/ui/View.h"
#include "screens/account/AuthTarvoViewModel.h"

namespace zorvan {

// The own-account web sign-in screen; its progress indicator shows while isProgressBar is true.
class AuthTarvoView final : public platform::ui::View {
 public:
  AuthTarvoView(std::shared_ptr<AuthTarvoViewModel> model, bool isProgressBar);
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  std::shared_ptr<AuthTarvoViewModel> model;
  platform::State<bool> isProgressBar;
};

}  // namespace zorvan
