#include "screens/dialogs/HintViewModel.h"

namespace zorvan {

HintViewModel::HintViewModel() { resolveBundle(); }

}  // namespace zorvan
