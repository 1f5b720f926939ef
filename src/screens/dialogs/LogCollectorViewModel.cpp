#include "screens/dialogs/LogCollectorViewModel.h"

namespace zorvan {

LogCollectorViewModel::LogCollectorViewModel() { resolveBundle(); }

}  // namespace zorvan
