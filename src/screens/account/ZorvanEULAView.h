#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"
#include "screens/account/ZorvanEULAViewModel.h"

namespace zorvan {

// The licence-agreement screen; its explanatory text is drawn in darkColor or lightColor (hex).
class ZorvanEULAView final : public platform::ui::View {
 public:
  ZorvanEULAView(std::string darkColor, std::string lightColor, std::shared_ptr<ZorvanEULAViewModel> model);
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  std::string darkColor;
  std::string lightColor;
  std::shared_ptr<ZorvanEULAViewModel> model;
};

}  // namespace zorvan
