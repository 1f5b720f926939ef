/*
 * Decides what the sign-in screen offers and where its buttons lead. The constructor sets the
 * texts and flags for a first sign-in, then overrides some of them when a guest is to be linked.
 * The actions use the router to change screens and the sign-in service to start or cancel a
 * sign-in.
 */
#include "screens/account/AuthViewModel.h"

namespace zorvan {

namespace {
// A missing adapter counts as a disabled provider.
bool enabled(const std::shared_ptr<ZorvanSocialAdapterProtocol>& adapter) { return adapter && adapter->isEnabled(); }
}  // namespace

AuthViewModel::AuthViewModel(bool isBinding) : isBinding(isBinding) {
  resolveBundle();
  guestEnabled = true;
  updateProviders();
  captionLabel = string("auth_label");
  textLabel = string("caption_label");
  signInLabel = string("sign_in");
  appleSignInLabel = string("apple_sign_in");
  // The key's first letter is the Cyrillic "с" (U+0441), as the string tables spell it.
  continueAsGuestButtonLabel = string("сontinue_as_guest");
  cancelButtonLabel = string("cancel");
  // Asked whatever isBinding is: a timed-out guest session also asks to link.
  const bool timedOut = auth->checkGuestSessionTimeout();
  // Runs after the defaults so that it replaces them. After a time-out with isBinding false the
  // texts speak of linking and the guest button goes, yet cancel still follows the first sign-in
  // path.
  if (isBinding || timedOut) {
    signInLabel = string("link");
    appleSignInLabel = string("apple_link");
    captionLabel = string("save_game_progress");
    textLabel = string("save_game_progress_guest_text");
    guestEnabled = false;
  }
}

// Apple must be checked first: it raises isAppleOneButton and any later provider clears it. Apple
// with VK ends at false and shows icons; Apple alone ends at true.
void AuthViewModel::updateProviders() {
  auto manager = snManager.get();
  if (!manager) return;
  if (enabled(manager->apple())) {
    appleEnabled = true;
    isAppleOneButton = true;
  }
  if (enabled(manager->vk())) {
    vkEnabled = true;
    isAppleOneButton = false;
  }
  if (enabled(manager->facebook())) {
    fbEnabled = true;
    isAppleOneButton = false;
  }
  if (enabled(manager->ok())) {
    okEnabled = true;
    isAppleOneButton = false;
  }
  if (enabled(manager->yandex())) {
    yaEnabled = true;
    isAppleOneButton = false;
  }
}

void AuthViewModel::signIn(ZorvanSNType snType) {
  router->dismiss();
  auth->auth(snType);
}

void AuthViewModel::continueAsGuest() {
  router->dismiss();
  // The service is asked to load a guest first; a new guest sign-in starts only if that returns
  // false.
  if (auth->loadGuest()) {
    auth->authCanceled();
  } else {
    auth->auth(ZorvanSNType::guest);
  }
}

void AuthViewModel::cancel() {
  router->dismiss();
  // Linking was started by a player with a profile to return to; otherwise the service is told
  // that the sign-in was cancelled.
  if (isBinding) {
    router->showProfileView();
  } else {
    auth->authCanceled();
  }
}

void AuthViewModel::showHint() { router->showHintView(); }

}  // namespace zorvan
