#pragma once

#include "presentation/viewmodel/ViewModel.h"

namespace zorvan {

// The sign-in screen's view model, for a first sign-in or for linking a guest (isBinding).
class AuthViewModel : public ViewModel {
 public:
  explicit AuthViewModel(bool isBinding);

  bool isBinding;
};

}  // namespace zorvan
