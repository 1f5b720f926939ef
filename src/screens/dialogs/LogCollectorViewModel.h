#pragma once

#include <functional>
#include <string>

#include "platform/observation/Published.h"
#include "presentation/viewmodel/ViewModel.h"

namespace zorvan {

// The log-sharing confirmation's view model: its texts and the sharing it confirms.
class LogCollectorViewModel : public ViewModel {
 public:
  LogCollectorViewModel();

  platform::Published<std::string> headerLabel{this};
  platform::Published<std::string> textLabel{this};
  std::function<void()> alertAction;
};

}  // namespace zorvan
