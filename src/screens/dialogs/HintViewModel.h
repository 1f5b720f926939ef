#pragma once

#include "presentation/viewmodel/ViewModel.h"

namespace zorvan {

// The guest hint dialog's view model.
class HintViewModel : public ViewModel {
 public:
  HintViewModel();
};

}  // namespace zorvan
