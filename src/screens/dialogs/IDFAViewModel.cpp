#include "screens/dialogs/IDFAViewModel.h"

namespace zorvan {

IDFAViewModel::IDFAViewModel() {
  resolveBundle();
  btn1Label = string("ads_accept");
  btn2Label = string("ads_cancel");
}

void IDFAViewModel::accept() {
  router->dismiss();
  if (doneAction) doneAction();
}

void IDFAViewModel::cancel() {
  router->dismiss();
  if (cancelAction) cancelAction();
}

}  // namespace zorvan
