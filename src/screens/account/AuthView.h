#pragma once

#include <memory>

#include "platform/ui/View.h"
#include "screens/account/AuthViewModel.h"

namespace zorvan {

// The sign-in screen.
class AuthView final : public platform::ui::View {
 public:
  explicit AuthView(std::shared_ptr<AuthViewModel> model);
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  std::shared_ptr<AuthViewModel> model;
};

}  // namespace zorvan
