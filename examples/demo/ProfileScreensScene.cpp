// The licence agreement read and accepted, then the profile opened and closed.
#include <memory>
#include <string>

#include <zorvan/ZorvanSDK.h>

#include "Scenes.h"
#include "auth/service/ZorvanAuthorizeServiceProtocol.h"
#include "core/container/Container.h"
#include "platform/application/UrlOpener.h"
#include "platform/ui/HostingController.h"
#include "presentation/router/ZorvanRouterProtocol.h"

namespace demo {

namespace {

using namespace zorvan;

// Pages the library opens outside are printed instead of starting a browser.
std::shared_ptr<platform::RecordingUrlOpener> pageOpener() {
  static auto opener = [] {
    auto recording = std::make_shared<platform::RecordingUrlOpener>();
    platform::setUrlOpener(recording);
    return recording;
  }();
  return opener;
}

void sayPagesOpenedSince(std::size_t before) {
  const auto opened = pageOpener()->opened();
  for (std::size_t i = before; i < opened.size(); ++i) say("  the library opens outside: " + opened[i]);
}

}  // namespace

void licenceAgreementScene(DemoContext& story) {
  auto& player = story.player;
  story.step("The library shows its licence agreement; the player reads it and accepts");
  // The demo's parameter set turns the gate off, so the sign-in road would not show the card:
  // the demo opens it as the gate does.
  Container::shared()->resolve<ZorvanRouterProtocol>()->showEULAView();
  auto eula = player.waitForScreen();
  player.read("licence agreement");
  const auto pagesBefore = pageOpener()->opened().size();
  player.tap("Read");
  sayPagesOpenedSince(pagesBefore);
  say(std::string("  the card is still there: ") + (player.screen() == eula ? "yes" : "no"));
  player.tap("Accept");
  // Accepting asks for tracking consent, then goes on with the sign-in.
  auto consent = player.waitForScreen(eula);
  player.read("tracking consent");
  player.tap("Not now");
  if (player.waitForScreen(consent, std::chrono::milliseconds(500)) != consent) player.read("sign-in screen");
}

void profileScene(DemoContext& story) {
  auto& player = story.player;
  story.step("The player opens the profile and closes it");
  auto auth = Container::shared()->resolve<ZorvanAuthorizeServiceProtocol>();
  if (!auth->isLoggedIn()) {
    // Nobody has signed in yet: the library's screens still up are put away, and the player plays
    // as a guest.
    auto router = Container::shared()->resolve<ZorvanRouterProtocol>();
    for (int i = 0; i < 3 && player.screen(); ++i) {
      router->dismiss();
      pump(std::chrono::milliseconds(50));
    }
    say("  the player plays as a guest");
    const int before = story.game->heard("zorvanOnGetAccountWithResult");
    auth->auth(ZorvanSNType::guest);
    story.game->waitFor("zorvanOnGetAccountWithResult", before);
  }
  ZorvanSDK::showProfile();
  player.waitForScreen();
  player.read("profile");
  const int cancelled = story.game->heard("zorvanOnAuthorizeWithResult");
  player.tapPicture("icon_close");
  story.game->waitFor("zorvanOnAuthorizeWithResult", cancelled, std::chrono::seconds(2));
  say(std::string("  the game is on top again: ") + (player.waitForGame() ? "yes" : "no"));
}

}  // namespace demo
