#pragma once

#include <functional>
#include <string>

#include "platform/observation/Published.h"
#include "presentation/viewmodel/ViewModel.h"

namespace zorvan {

// The second tracking-consent dialog's view model: its texts and its two answers.
class IDFAViewModel : public ViewModel {
 public:
  IDFAViewModel();

  platform::Published<std::string> headerLabel{this};
  platform::Published<std::string> textLabel{this};
  std::function<void()> doneAction;
  std::function<void()> cancelAction;
};

}  // namespace zorvan
