#include "screens/dialogs/ErrorViewModel.h"

namespace zorvan {

ErrorViewModel::ErrorViewModel() { resolveBundle(); }

}  // namespace zorvan
