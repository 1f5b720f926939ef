#pragma once

#include <functional>
#include <string>

#include "core/container/Lazy.h"
#include "platform/observation/Published.h"
#include "presentation/router/ZorvanRouterProtocol.h"
#include "presentation/viewmodel/ViewModel.h"

namespace zorvan {

// The two-button alert dialog's view model: its texts and what its confirming button runs.
class AlertViewModel : public ViewModel {
 public:
  AlertViewModel();

  // Closes the card, then runs the caller's action.
  void confirm();
  // Closes the card, then opens the profile again.
  void cancel();

  Lazy<ZorvanRouterProtocol> router;
  std::function<void()> alertAction;
  platform::Published<std::string> headerLabel{this};
  platform::Published<std::string> textLabel{this};
  platform::Published<std::string> btn1Label{this};
  platform::Published<std::string> btn2Label{this};
};

}  // namespace zorvan
