/*
 * Looks up just the two button texts; the constructor leaves headerLabel and textLabel for the
 * dialog's creator to set.
 */
#include "screens/dialogs/LogCollectorViewModel.h"

namespace zorvan {

LogCollectorViewModel::LogCollectorViewModel() {
  resolveBundle();
  btn1Label = string("yes_btn");
  btn2Label = string("no_btn");
}

void LogCollectorViewModel::accept() {
  router->dismiss();
  if (alertAction) alertAction();
}

void LogCollectorViewModel::decline() { router->dismiss(); }

}  // namespace zorvan
