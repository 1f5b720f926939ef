/*
 * Runs at most one of two optional callbacks, with answered_ as the latch shared by buttons and
 * disappearance.
 */
#include "screens/dialogs/IDFAViewModel.h"

#include <utility>

namespace zorvan {

IDFAViewModel::IDFAViewModel() {
  resolveBundle();
  btn1Label = string("ads_accept");
  btn2Label = string("ads_cancel");
}

// The exchange returns the old flag: the first call yields true, later ones false.
bool IDFAViewModel::takeAnswer() { return !std::exchange(answered_, true); }

void IDFAViewModel::accept() {
  if (!takeAnswer()) return;
  router->dismiss();
  if (doneAction) doneAction();
}

void IDFAViewModel::cancel() {
  if (!takeAnswer()) return;
  router->dismiss();
  if (cancelAction) cancelAction();
}

void IDFAViewModel::onDisappear() {
  if (takeAnswer() && cancelAction) cancelAction();
}

}  // namespace zorvan
