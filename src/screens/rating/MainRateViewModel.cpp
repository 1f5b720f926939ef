#include "screens/rating/MainRateViewModel.h"

namespace zorvan {

MainRateViewModel::MainRateViewModel() { resolveBundle(); }

}  // namespace zorvan
