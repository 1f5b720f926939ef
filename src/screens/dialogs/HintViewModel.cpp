/*
 * Fills three paragraphs with texts looked up after the bundle is resolved, and closes through the
 * router.
 */
#include "screens/dialogs/HintViewModel.h"

namespace zorvan {

HintViewModel::HintViewModel() {
  resolveBundle();
  descrition1 = string("guest_descrition_1");
  descrition2 = string("guest_descrition_2");
  descrition3 = string("guest_descrition_3");
}

void HintViewModel::close() { router->dismiss(); }

}  // namespace zorvan
