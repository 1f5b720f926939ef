/*
 * Supplies the button labels and handles both answers.
 */
#include "screens/dialogs/AlertViewModel.h"

namespace zorvan {

AlertViewModel::AlertViewModel() {
  resolveBundle();
  btn1Label = string("yes_btn");
  btn2Label = string("cancel");
}

void AlertViewModel::confirm() {
  router->dismiss();
  // Runs after the dismissal, so a card opened by the action is not closed by it.
  if (alertAction) alertAction();
}

void AlertViewModel::cancel() {
  router->dismiss();
  router->showProfileView();
}

}  // namespace zorvan
