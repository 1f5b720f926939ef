#include "screens/dialogs/AlertViewModel.h"

namespace zorvan {

AlertViewModel::AlertViewModel() { resolveBundle(); }

}  // namespace zorvan
