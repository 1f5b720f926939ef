/*
 * Loads the agreement's texts at construction and passes the player's choice on to the delegate.
 */
#include "screens/account/ZorvanEULAViewModel.h"

namespace zorvan {

ZorvanEULAViewModel::ZorvanEULAViewModel(std::shared_ptr<ZorvanEULADelegate> delegate) {
  title = bundle->string("title_eula_win");
  description = bundle->string("message_eula_win");
  readButton = bundle->string("eula_button_view");
  acceptButton = bundle->string("eula_button_accept");
  this->delegate = std::move(delegate);
}

void ZorvanEULAViewModel::read() {
  if (delegate) delegate->zorvanEULARead();
}

void ZorvanEULAViewModel::accept() {
  router->dismiss();
  // Without a delegate accept() still closes the card, whereas read() then does nothing.
  if (delegate) delegate->zorvanEULAAccept();
}

}  // namespace zorvan
