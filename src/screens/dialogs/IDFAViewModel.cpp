#include "screens/dialogs/IDFAViewModel.h"

namespace zorvan {

IDFAViewModel::IDFAViewModel() { resolveBundle(); }

}  // namespace zorvan
