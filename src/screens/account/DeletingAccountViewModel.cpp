/*
 * Leads the player from the deletion dialog through its confirmations to the SDK call. Each step
 * dismisses what is on screen before showing the next, and the final action travels along as a
 * callback that runs only after the last confirmation.
 */
#include "screens/account/DeletingAccountViewModel.h"

#include <zorvan/ZorvanSDK.h>

namespace zorvan {

DeletingAccountViewModel::DeletingAccountViewModel() {
  resolveBundle();
  headerLabel = string("title_deleting_account");
  textLabel = string("text_deleting_account");
  btn1Label = string("button0_deleting_account");
  btn2Label = string("button1_deleting_account");
}

void DeletingAccountViewModel::confirm(const std::string& titleKey, const std::string& textKey, Action action) {
  router->showAlertView(string(titleKey), string(textKey), std::move(action));
}

// The first of two confirmations. Accepting it dismisses this alert and opens the second with the
// same action, so nothing is deleted yet.
void DeletingAccountViewModel::showCompletelyDeleteAlert(Action action) {
  auto self = shared_from_this();
  confirm("title_completely_delete", "completely_delete", [self, action] {
    self->router->dismiss();
    self->showReallyDeleteAccountAlert(action);
  });
}

void DeletingAccountViewModel::showReallyDeleteAccountAlert(Action action) {
  confirm("title_really_delete_account", "really_delete_account", std::move(action));
}

// Shares its title key with the account alert; only the text differs, so changing that title
// affects both.
void DeletingAccountViewModel::showReallyDeleteProgressAlert(Action action) {
  confirm("title_really_delete_account", "really_delete_progress", std::move(action));
}

// Dismisses the last alert before the deletion starts.
void DeletingAccountViewModel::performAccountDeletion() {
  router->dismiss();
  ZorvanSDK::deleteAccount();
}

void DeletingAccountViewModel::performProgressDeletion() {
  router->dismiss();
  ZorvanSDK::deleteProgresses();
}

void DeletingAccountViewModel::close() {
  router->dismiss();
  router->showProfileView();
}

void DeletingAccountViewModel::chooseProgressDeletion() {
  router->dismiss();
  // Progress deletion needs one confirmation. shared_from_this requires the model to be owned by a
  // shared_ptr already.
  showReallyDeleteProgressAlert([self = shared_from_this()] { self->performProgressDeletion(); });
}

void DeletingAccountViewModel::chooseAccountDeletion() {
  router->dismiss();
  showCompletelyDeleteAlert([self = shared_from_this()] { self->performAccountDeletion(); });
}

}  // namespace zorvan
