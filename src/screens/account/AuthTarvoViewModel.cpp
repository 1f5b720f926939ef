#include "screens/account/AuthTarvoViewModel.h"

namespace zorvan {

AuthTarvoViewModel::AuthTarvoViewModel(bool isBinding, std::optional<std::string> clientId)
    : binding(isBinding), clientId(std::move(clientId)) {
  resolveBundle();
}

}  // namespace zorvan
