#pragma once

#include <string>

#include "auth/service/ZorvanAuthorizeServiceProtocol.h"
#include "core/config/ZorvanBundleProtocol.h"
#include "core/container/Lazy.h"
#include "platform/observation/ObservableObject.h"
#include "platform/observation/Published.h"
#include "presentation/router/ZorvanRouterProtocol.h"

namespace zorvan {

// The guest attention dialog's view model: link the guest account, sign out anyway, or go back.
// Without a sign-out button when the guest session has timed out.
class AttentionViewModel : public platform::ObservableObject {
 public:
  AttentionViewModel();

  void link();
  void signOut();
  void cancel();

  Lazy<ZorvanRouterProtocol> router;
  Lazy<ZorvanBundleProtocol> bundle;
  Lazy<ZorvanAuthorizeServiceProtocol> auth;
  platform::Published<std::string> warningLabel{this};
  platform::Published<std::string> warningText{this};
  platform::Published<std::string> authButtonLabel{this};
  platform::Published<std::string> cancelButtonLabel{this};
  platform::Published<std::string> logoutButtonLabel{this};
  platform::Published<bool> logoutButtonHidden{this, false};
};

}  // namespace zorvan
