/*
 * Loads the dialog's texts and carries out its three choices, closing the card first in each.
 */
#include "screens/dialogs/AttentionViewModel.h"

#include <zorvan/ZorvanSDK.h>

namespace zorvan {

AttentionViewModel::AttentionViewModel() {
  logoutButtonHidden = auth->checkGuestSessionTimeout();
  // Decided once, at construction: with a timed-out guest session the button is hidden and its
  // label stays empty.
  if (!logoutButtonHidden()) logoutButtonLabel = bundle->string("logout");
  warningText = bundle->string("warning_one");
  warningLabel = bundle->string("attention");
  authButtonLabel = bundle->string("link");
  cancelButtonLabel = bundle->string("cancel");
}

void AttentionViewModel::link() {
  router->dismiss();
  auth->startBinding(true);
}

void AttentionViewModel::signOut() {
  router->dismiss();
  ZorvanSDK::logout();
}

void AttentionViewModel::cancel() {
  router->dismiss();
  router->showProfileView();
}

}  // namespace zorvan
