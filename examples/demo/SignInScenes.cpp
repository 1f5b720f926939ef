// The player signs in with the publisher's own account through the library's sign-in screen and
// its web sign-in page. There is no web engine here: the game plays the page against the local
// sign-in site, and the site's redirect with the session token reaches the page's web view.
#include <zorvan/ZorvanSDK.h>

#include "Scenes.h"
#include "emulator/Emulator.h"
#include "emulator/SignInPageVisitor.h"
#include "platform/ui/HostingController.h"
#include "platform/web/WebView.h"
#include "screens/account/AuthView.h"

namespace demo {

namespace {

using namespace zorvan;
using platform::ui::Node;

constexpr const char* kLogin = "player@example.test";
constexpr const char* kPassword = "demo password";

std::shared_ptr<platform::WebView> webViewOf(const Node& node) {
  if (auto* widget = std::get_if<platform::ui::WidgetContent>(&node.content);
      widget && widget->representable && widget->representable->objectType() == typeid(platform::WebView)) {
    return std::static_pointer_cast<platform::WebView>(widget->instance);
  }
  for (const auto& child : node.children) {
    if (auto found = webViewOf(child)) return found;
  }
  return nullptr;
}

}  // namespace

void signInWithTheOwnAccount(DemoContext& story) {
  auto& player = story.player;
  story.services.ownAccountPage().addUser(kLogin, kPassword);

  story.step("On the sign-in screen the player chooses the publisher's own account");
  const int before = story.game->heard("zorvanOnAuthorizeWithResult");
  auto signIn = player.screen();
  if (!signIn || !signIn->rootViewAs<AuthView>()) {
    // Not already up after the licence agreement: the game asks for a sign-in.
    ZorvanSDK::authorize();
    signIn = player.waitForScreen();
    player.read("sign-in screen");
  }
  player.tapPicture("logo_tarvo");
  auto page = player.waitForScreen(signIn);
  auto web = page ? webViewOf(page->rootNode()) : nullptr;
  if (!web || web->loadedRequests().empty()) {
    say("  the web sign-in page did not open");
    return;
  }
  say("  the web sign-in page loads " + web->loadedRequests().back().url);
  web->startProvisionalNavigation();
  web->finishNavigation();

  story.step("The player signs in on the page as " + std::string(kLogin) + "; the site redirects with the token");
  auto visit = emulator::SignInPageVisitor::signIn(web->loadedRequests().back().url, kLogin, kPassword);
  if (!visit || !visit->redirect) {
    say("  the sign-in site did not redirect");
    return;
  }
  web->navigate({platform::NavigationType::formSubmitted, platform::UrlRequest{visit->formAddress}});
  web->startProvisionalNavigation();
  web->navigate({platform::NavigationType::other, platform::UrlRequest{*visit->redirect}});
  player.waitForGame();
  if (!story.game->waitFor("zorvanOnAuthorizeWithResult", before)) say("  the game heard no sign-in result");
  story.game->waitFor("zorvanOnGetAccountWithResult", story.game->heard("zorvanOnGetAccountWithResult"),
                      std::chrono::seconds(2));
}

}  // namespace demo
