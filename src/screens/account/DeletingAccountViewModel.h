#pragma once

#include "presentation/viewmodel/ViewModel.h"

namespace zorvan {

// The account-deletion dialog's view model.
class DeletingAccountViewModel : public ViewModel {
 public:
  DeletingAccountViewModel();
};

}  // namespace zorvan
