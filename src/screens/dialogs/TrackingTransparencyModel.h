#pragma once

#include <functional>

#include "presentation/viewmodel/ViewModel.h"

namespace zorvan {

// The tracking-consent explanation's view model: what its accepting button runs.
class TrackingTransparencyModel : public ViewModel {
 public:
  TrackingTransparencyModel();

  std::function<void()> action;
};

}  // namespace zorvan
