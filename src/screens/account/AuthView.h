#pragma once

#include <memory>

#include "platform/ui/View.h"
#include "screens/account/AuthViewModel.h"

namespace zorvan {

// The sign-in screen: a card with the header, the explanation, the own-account button, the
// providers and the bottom row.
class AuthView final : public platform::ui::View {
 public:
  explicit AuthView(std::shared_ptr<AuthViewModel> model);
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  std::shared_ptr<AuthViewModel> model;
};

// The title over the library version at the leading edge.
class AuthHeaderView final : public platform::ui::View {
 public:
  explicit AuthHeaderView(std::shared_ptr<AuthViewModel> model) : model(std::move(model)) {}
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  std::shared_ptr<AuthViewModel> model;
};

// The providers: one wide Apple button when Apple is the only one, else a row of icons.
class SnButtonView final : public platform::ui::View {
 public:
  explicit SnButtonView(std::shared_ptr<AuthViewModel> model) : model(std::move(model)) {}
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  std::shared_ptr<AuthViewModel> model;
};

// Guest and hint buttons (when a guest may play) and the cancel button at the trailing edge.
class AuthButtonView final : public platform::ui::View {
 public:
  explicit AuthButtonView(std::shared_ptr<AuthViewModel> model) : model(std::move(model)) {}
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  std::shared_ptr<AuthViewModel> model;
};

}  // namespace zorvan
