#include "screens/dialogs/TroublesDialogView.h"

namespace zorvan {

using namespace platform::ui;

Node TroublesDialogView::body(const Environment&) const { return vstack({}); }

}  // namespace zorvan
