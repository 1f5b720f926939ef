#pragma once

#include "presentation/viewmodel/ViewModel.h"

namespace zorvan {

// The feedback form's view model.
class FeedbackViewModel : public ViewModel {
 public:
  FeedbackViewModel();
};

}  // namespace zorvan
