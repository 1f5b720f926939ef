#pragma once

#include <cstdint>
#include <memory>

#include "platform/observation/State.h"
#include "platform/ui/View.h"
#include "screens/rating/FeedbackViewModel.h"

namespace zorvan {

// The feedback form for the star count chosen in the rate window; its rows show once
// isShowStars is true, and its placeholder hides while hiddenLabelTextView is true.
class FeedbackView final : public platform::ui::View {
 public:
  FeedbackView(std::int64_t quantityStars, std::shared_ptr<FeedbackViewModel> model);
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  std::int64_t quantityStars;
  std::shared_ptr<FeedbackViewModel> model;
  platform::State<bool> isShowStars{false};
  platform::State<bool> hiddenLabelTextView{false};
};

}  // namespace zorvan
