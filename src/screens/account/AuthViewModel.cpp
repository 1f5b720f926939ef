#include "screens/account/AuthViewModel.h"

namespace zorvan {

AuthViewModel::AuthViewModel(bool isBinding) : isBinding(isBinding) { resolveBundle(); }

}  // namespace zorvan
