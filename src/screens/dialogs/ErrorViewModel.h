#pragma once

#include <string>

#include "core/container/Lazy.h"
#include "platform/observation/Published.h"
#include "presentation/router/ZorvanRouterProtocol.h"
#include "presentation/viewmodel/ViewModel.h"

namespace zorvan {

// The one-button error dialog's view model.
class ErrorViewModel : public ViewModel {
 public:
  ErrorViewModel();

  // Closes the card; nothing else.
  void close();

  Lazy<ZorvanRouterProtocol> router;
  platform::Published<std::string> headerLabel{this};
  platform::Published<std::string> textLabel{this};
  platform::Published<std::string> btnLabel{this};
};

}  // namespace zorvan
