#pragma once

#include "presentation/viewmodel/ViewModel.h"

namespace zorvan {

// The thank-you screen's view model.
class FinishViewModel : public ViewModel {
 public:
  FinishViewModel();
};

}  // namespace zorvan
