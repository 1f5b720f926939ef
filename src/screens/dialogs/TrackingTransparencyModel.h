#pragma once

#include <functional>
#include <string>

#include "core/container/Lazy.h"
#include "platform/observation/Published.h"
#include "presentation/router/ZorvanRouterProtocol.h"
#include "presentation/viewmodel/ViewModel.h"

namespace zorvan {

// The tracking-consent explanation's view model: its texts and what its accepting button runs.
class TrackingTransparencyModel : public ViewModel {
 public:
  TrackingTransparencyModel();

  // Closes the card, then runs the action (the settings page).
  void accept();
  // Only closes the card.
  void close();

  Lazy<ZorvanRouterProtocol> router;
  std::function<void()> action;
  platform::Published<std::string> headerLabel{this};
  platform::Published<std::string> textLabel{this};
  platform::Published<std::string> btn1Label{this};
  platform::Published<std::string> btn2Label{this};
};

}  // namespace zorvan
