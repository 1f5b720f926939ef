/*
 * Looks up the button's label and closes the card when asked.
 */
#include "screens/dialogs/ErrorViewModel.h"

namespace zorvan {

ErrorViewModel::ErrorViewModel() {
  resolveBundle();
  btnLabel = string("done");
}

void ErrorViewModel::close() { router->dismiss(); }

}  // namespace zorvan
