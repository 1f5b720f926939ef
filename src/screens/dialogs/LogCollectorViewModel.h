#pragma once

#include <functional>
#include <string>

#include "core/container/Lazy.h"
#include "platform/observation/Published.h"
#include "presentation/router/ZorvanRouterProtocol.h"
#include "presentation/viewmodel/ViewModel.h"

namespace zorvan {

// The log-sharing confirmation's view model: its texts and the sharing it confirms.
class LogCollectorViewModel : public ViewModel {
 public:
  LogCollectorViewModel();

  // Closes the card, then runs the sharing.
  void accept();
  // Only closes the card.
  void decline();

  Lazy<ZorvanRouterProtocol> router;
  std::function<void()> alertAction;
  platform::Published<std::string> headerLabel{this};
  platform::Published<std::string> textLabel{this};
  platform::Published<std::string> btn1Label{this};
  platform::Published<std::string> btn2Label{this};
};

}  // namespace zorvan
