#pragma once

#include <string>

#include "auth/service/ZorvanAuthorizeServiceProtocol.h"
#include "auth/social/ZorvanSNManager.h"
#include "auth/social/ZorvanSNType.h"
#include "core/container/Lazy.h"
#include "platform/observation/Published.h"
#include "presentation/router/ZorvanRouterProtocol.h"
#include "presentation/viewmodel/ViewModel.h"

namespace zorvan {

// The sign-in screen's view model, for a first sign-in or for linking a guest (isBinding). The
// providers offered and the texts are fixed when it is made; every action but the hint closes
// the screen first.
class AuthViewModel : public ViewModel {
 public:
  explicit AuthViewModel(bool isBinding);

  // Reads which providers may be offered; Apple alone gets one wide button.
  void updateProviders();

  void signIn(ZorvanSNType snType);
  void continueAsGuest();
  void cancel();
  void showHint();

  Lazy<ZorvanSNManager> snManager;
  Lazy<ZorvanRouterProtocol> router;
  Lazy<ZorvanAuthorizeServiceProtocol> auth;
  bool isBinding;
  platform::Published<bool> appleEnabled{this, false};
  platform::Published<bool> vkEnabled{this, false};
  platform::Published<bool> fbEnabled{this, false};
  platform::Published<bool> okEnabled{this, false};
  platform::Published<bool> yaEnabled{this, false};
  platform::Published<bool> guestEnabled{this, true};
  platform::Published<bool> isAppleOneButton{this, false};
  platform::Published<std::string> captionLabel{this};
  platform::Published<std::string> textLabel{this};
  platform::Published<std::string> signInLabel{this};
  platform::Published<std::string> appleSignInLabel{this};
  platform::Published<std::string> continueAsGuestButtonLabel{this};
  platform::Published<std::string> cancelButtonLabel{this};
};

}  // namespace zorvan
