#pragma once

#include <functional>
#include <string>

#include "core/container/Lazy.h"
#include "platform/observation/Published.h"
#include "presentation/router/ZorvanRouterProtocol.h"
#include "presentation/viewmodel/ViewModel.h"

namespace zorvan {

// The second tracking-consent dialog's view model: its texts and its two answers.
class IDFAViewModel : public ViewModel {
 public:
  IDFAViewModel();

  // Each closes the card, then runs its answer: exactly one answer per dialog.
  void accept();
  void cancel();
  // The card left the screen: without an answer yet (it was taken away by another screen's
  // dismissal), that is the cancelling one.
  void onDisappear();

  Lazy<ZorvanRouterProtocol> router;
  std::function<void()> doneAction;
  std::function<void()> cancelAction;
  platform::Published<std::string> headerLabel{this};
  platform::Published<std::string> textLabel{this};
  platform::Published<std::string> btn1Label{this};
  platform::Published<std::string> btn2Label{this};

 private:
  // Whether an answer ran; taken by the first of the buttons and the disappearance.
  bool takeAnswer();

  bool answered_ = false;
};

}  // namespace zorvan
