#pragma once

#include <memory>

#include "platform/observation/State.h"
#include "platform/ui/View.h"
#include "screens/rating/FinishViewModel.h"

namespace zorvan {

// The thank-you screen; its content shows once isShowView is true.
class FinishView final : public platform::ui::View {
 public:
  explicit FinishView(std::shared_ptr<FinishViewModel> model);
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  std::shared_ptr<FinishViewModel> model;
  platform::State<bool> isShowView;
};

}  // namespace zorvan
