#pragma once

#include <cstdint>
#include <memory>

#include "platform/observation/State.h"
#include "platform/ui/View.h"
#include "screens/rating/MainRateViewModel.h"

namespace zorvan {

// The rate window for a star count chosen so far (0: none); its stars show once isShowStars is true.
class MainRateView final : public platform::ui::View {
 public:
  MainRateView(std::shared_ptr<MainRateViewModel> model, std::int64_t quantityStars);
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  std::shared_ptr<MainRateViewModel> model;
  platform::State<bool> isShowStars{false};
  std::int64_t quantityStars;
};

}  // namespace zorvan
