#pragma once

#include <string>

#include "core/container/Lazy.h"
#include "platform/observation/Published.h"
#include "presentation/router/ZorvanRouterProtocol.h"
#include "presentation/viewmodel/ViewModel.h"

namespace zorvan {

// The guest hint dialog's view model: three paragraphs about playing as a guest.
class HintViewModel : public ViewModel {
 public:
  HintViewModel();

  // A tap on the card closes it.
  void close();

  Lazy<ZorvanRouterProtocol> router;
  platform::Published<std::string> descrition1{this};
  platform::Published<std::string> descrition2{this};
  platform::Published<std::string> descrition3{this};
};

}  // namespace zorvan
