// The player signs out, plays on as a guest, then links a VK account from the profile: VK's page
// (played by the local services) sends the player back to the game with a code, which the library
// exchanges for VK's token and then for the publisher's session.
#include <memory>
#include <string>

#include <zorvan/ZorvanSDK.h>

#include "Scenes.h"
#include "emulator/Emulator.h"
#include "platform/application/UrlOpener.h"
#include "support/signin/BrowserUrlOpener.h"

namespace demo {

namespace {

using namespace zorvan;

// An address as the story may print it: the query and fragment carry the attempt's state, codes
// and tokens.
std::string withoutQuery(const std::string& address) { return address.substr(0, address.find_first_of("?#")); }

void sayAccount() {
  auto account = ZorvanSDK::getAccountData();
  say(std::string("  isLoggedIn: ") + (ZorvanSDK::isLoggedIn() ? "true" : "false") +
      "; getToken: " + (ZorvanSDK::getToken() ? "a session token is held" : "none"));
  if (!account) {
    say("  getAccountData: none");
    return;
  }
  say("  getAccountData: user_game_id " + std::to_string(account->userGameId()) +
      (account->isGuest() ? ", a guest" : ", linked to an account"));
}

}  // namespace

void signInWithAProvider(DemoContext& story) {
  auto& player = story.player;
  auto& game = *story.game;

  story.step("The player signs out from the profile; the game asks for a sign-in and the player plays as a guest");
  ZorvanSDK::showProfile();
  auto profile = player.waitForScreen();
  const int logouts = game.heard("zorvanOnLogout");
  player.tap("Sign out");
  game.waitFor("zorvanOnLogout", logouts);
  player.waitForGame();
  sayAccount();
  ZorvanSDK::authorize();
  auto signIn = player.waitForScreen(profile);
  player.read("sign-in screen");
  const int guestAccounts = game.heard("zorvanOnGetAccountWithResult");
  player.tap("Play as guest");
  game.waitFor("zorvanOnGetAccountWithResult", guestAccounts);
  player.waitForGame();
  sayAccount();
  const auto guestId = ZorvanSDK::getAccountData() ? ZorvanSDK::getAccountData()->userGameId() : 0;

  story.step("The guest links a VK account from the profile; VK's page sends the player back to the game");
  // The desktop's browser: it loads VK's page from the local services and hands the page's
  // redirect to the game's registered URL scheme, which the game forwards to sceneOpenUrl.
  auto previousOpener = platform::urlOpener();
  auto browser = std::make_shared<zorvan::testing::BrowserUrlOpener>();
  platform::setUrlOpener(browser);
  ZorvanSDK::showProfile();
  profile = player.waitForScreen(signIn);
  player.read("profile");
  player.tap("Link an account");
  player.waitForScreen(profile);
  player.read("sign-in screen, linking");
  const int tokens = game.heard("zorvanOnAuthorizeWithResult");
  const int accounts = game.heard("zorvanOnGetAccountWithResult");
  player.tapPicture("vk");
  game.waitFor("zorvanOnGetAccountWithResult", accounts);
  for (const auto& page : browser->opened()) say("  the browser opens VK's page " + withoutQuery(page));
  for (const auto& link : browser->handedToGame()) say("  VK's page sends the player to " + withoutQuery(link));
  say("  the game heard " + std::to_string(game.heard("zorvanOnAuthorizeWithResult") - tokens) +
      " sign-in result(s) and " + std::to_string(game.heard("zorvanOnGetAccountWithResult") - accounts) +
      " account(s)");
  sayAccount();
  const auto account = ZorvanSDK::getAccountData();
  say(std::string("  the guest's progress stays with the linked account: ") +
      (account && account->userGameId() == guestId ? "yes" : "no"));
  say(std::string("  the game is on top again: ") + (player.waitForGame() ? "yes" : "no"));
  platform::setUrlOpener(previousOpener);
}

}  // namespace demo
