#pragma once

#include <optional>
#include <string>

#include "presentation/viewmodel/ViewModel.h"

namespace zorvan {

// The own-account web sign-in screen's view model: the binding flag and the game's client id.
class AuthTarvoViewModel : public ViewModel {
 public:
  AuthTarvoViewModel(bool isBinding, std::optional<std::string> clientId);

  bool binding;
  std::optional<std::string> clientId;
};

}  // namespace zorvan
