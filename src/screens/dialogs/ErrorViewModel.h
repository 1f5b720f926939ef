#pragma once

#include <string>

#include "platform/observation/Published.h"
#include "presentation/viewmodel/ViewModel.h"

namespace zorvan {

// The one-button error dialog's view model.
class ErrorViewModel : public ViewModel {
 public:
  ErrorViewModel();

  platform::Published<std::string> headerLabel{this};
  platform::Published<std::string> textLabel{this};
};

}  // namespace zorvan
