#include "screens/account/DeletingAccountViewModel.h"

namespace zorvan {

DeletingAccountViewModel::DeletingAccountViewModel() { resolveBundle(); }

}  // namespace zorvan
