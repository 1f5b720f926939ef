#pragma once

#include "platform/observation/ObservableObject.h"

namespace zorvan {

// The guest attention dialog's view model.
class AttentionViewModel : public platform::ObservableObject {
 public:
  AttentionViewModel();
};

}  // namespace zorvan
