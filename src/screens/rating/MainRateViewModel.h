#pragma once

#include "presentation/viewmodel/ViewModel.h"

namespace zorvan {

// The rate window's view model.
class MainRateViewModel : public ViewModel {
 public:
  MainRateViewModel();
};

}  // namespace zorvan
