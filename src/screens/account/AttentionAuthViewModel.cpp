/*
 * Fills the card's three texts from the bundle once, at construction, and later dismisses the card
 * and hands control to the callback.
 */
#include "screens/account/AttentionAuthViewModel.h"

namespace zorvan {

AttentionAuthViewModel::AttentionAuthViewModel(ZorvanInterCodeError error, std::function<void()> callback)
    : error(error), callback(std::move(callback)) {
  text = errorText(error);
  header = bundle->string("warning");
  label = bundle->string("cancel");
}

std::string AttentionAuthViewModel::errorText(ZorvanInterCodeError error) {
  switch (error) {
    case ZorvanInterCodeError::errorProgressBusied:
      return bundle->string("warning_error_progress_busied");
    case ZorvanInterCodeError::errorNoProgress:
      return bundle->string("warning_error_no_progress");
    case ZorvanInterCodeError::errorEmailAlready:
      return bundle->string("warning_error_email_already");
    case ZorvanInterCodeError::errorUserBan:
      return bundle->string("warning_error_user_ban");
    case ZorvanInterCodeError::errorUserDeleted:
      return bundle->string("warning_error_user_deleted");
    case ZorvanInterCodeError::errorSocialIsAlreadyBusied:
      return bundle->string("error_social_is_already_busied");
  }
  // Reached only by a value outside the cases above; the card then has an empty message but keeps
  // its header and button.
  return {};
}

void AttentionAuthViewModel::close() {
  // Dismissing comes first because the callback may show another screen, which a later dismiss
  // could close instead.
  router->dismiss();
  if (callback) callback();
}

}  // namespace zorvan
