// A purchase on the web pay station: on the US storefront the game's purchase goes to the
// billing service's order and the pay station's page, and the page's return link brings the
// player back to the game as a universal link.
#include <memory>
#include <string>

#include <zorvan/ZorvanSDK.h>

#include "Scenes.h"
#include "emulator/Emulator.h"
#include "platform/application/UrlOpener.h"
#include "platform/application/UserActivity.h"
#include "platform/http/HttpClient.h"
#include "platform/url/Url.h"
#include "support/web/BrowserVisit.h"

namespace demo {

using namespace zorvan;

void webPayScene(DemoContext& story) {
  story.step("On the US storefront the player buys \"gems_500\" on the web pay station");
  story.services.store().setStorefront("USA");
  auto previousOpener = platform::urlOpener();
  auto browser = std::make_shared<platform::RecordingUrlOpener>();
  platform::setUrlOpener(browser);

  ZorvanSDK::purchaseProduct(ZorvanSDK::getProduct("gems_500"), "1", Value{{"placement", "shop"}});
  if (!pumpUntil([&] { return !browser->opened().empty(); })) {
    say("  the pay page did not open");
  } else {
    const std::string page = browser->opened().back();
    say("  the library opens the pay page " + page.substr(0, page.find('?')) + " for billing order " +
        std::to_string(story.services.billing().orders().back().id));
    // The player pays; the page answers with a redirect to the project's return link, which the
    // system hands to the game as a universal link.
    auto answer = zorvan::testing::visitPage(*platform::httpClient(), page);
    auto link = answer ? zorvan::testing::headerOf(*answer, "Location") : std::nullopt;
    if (!link) {
      say("  the pay page sent the player nowhere");
    } else {
      say("  the pay page sends the player back to " + *link);
      const int before = story.game->heard("zorvanOnPurchaseXsollaResult");
      ZorvanSDK::sceneUserActivity({platform::kUserActivityTypeBrowsingWeb, platform::Url::parse(*link)});
      ZorvanSDK::sceneDidBecomeActive();
      story.game->waitFor("zorvanOnPurchaseXsollaResult", before);
    }
  }
  platform::setUrlOpener(previousOpener);
  story.services.store().setStorefront("DEU");
}

}  // namespace demo
