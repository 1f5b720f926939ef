#pragma once

#include <memory>

#include "platform/ui/View.h"
#include "screens/account/DeletingAccountViewModel.h"

namespace zorvan {

// The account-deletion dialog: a header with a close button, the explanation and the two choices.
class DeletingAccountView final : public platform::ui::View {
 public:
  explicit DeletingAccountView(std::shared_ptr<DeletingAccountViewModel> model);
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  std::shared_ptr<DeletingAccountViewModel> model;
};

}  // namespace zorvan
