#pragma once

#include <memory>

#include "platform/ui/View.h"
#include "presentation/router/ZorvanProfileDelegate.h"

namespace zorvan {

// The account profile over the whole screen: the card in portrait, or in landscape, scrolling when
// the screen is low; the card makes its own view model from the delegate (the router).
class ProfileView final : public platform::ui::View {
 public:
  explicit ProfileView(std::shared_ptr<ZorvanProfileDelegate> delegate);
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  std::shared_ptr<ZorvanProfileDelegate> delegate;
};

}  // namespace zorvan
