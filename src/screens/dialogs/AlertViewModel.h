#pragma once

#include <functional>
#include <string>

#include "platform/observation/Published.h"
#include "presentation/viewmodel/ViewModel.h"

namespace zorvan {

// The two-button alert dialog's view model: its texts and what its confirming button runs.
class AlertViewModel : public ViewModel {
 public:
  AlertViewModel();

  platform::Published<std::string> headerLabel{this};
  platform::Published<std::string> textLabel{this};
  std::function<void()> alertAction;
};

}  // namespace zorvan
