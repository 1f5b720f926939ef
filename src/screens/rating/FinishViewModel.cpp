#include "screens/rating/FinishViewModel.h"

namespace zorvan {

FinishViewModel::FinishViewModel() { resolveBundle(); }

}  // namespace zorvan
