#include "screens/dialogs/AttentionViewModel.h"

namespace zorvan {

AttentionViewModel::AttentionViewModel() {}

}  // namespace zorvan
