// Push messages and A/B values: the services register the game for push, send it a message while
// it runs, and the publisher's remote configuration decides an A/B value.
#include <fstream>

#include <zorvan/ZorvanSDK.h>

#include "emulator/Emulator.h"
#include "platform/application/PropertyList.h"
#include "platform/push/RemoteNotificationHandler.h"
#include "platform/runtime/RunLoop.h"
#include "Scenes.h"

namespace demo {

using namespace zorvan;
using emulator::Json;

void prepareEngagement(DemoContext& story) {
  // The game ships its Firebase app file, so the library configures Firebase at launch.
  std::ofstream(story.root / "app" / "GoogleService-Info.plist")
      << *platform::serializePropertyList(story.services.firebaseProject().googleServiceInfo(),
                                          platform::PropertyListFormat::xml);
  // The application's remote-notification hook forwards every data message to the library.
  platform::setRemoteNotificationHandler([](const Value& payload, auto completion) {
    ZorvanSDK::didReceiveRemoteNotification(payload, std::move(completion));
  });
  // The publisher's remote configuration, fetched during the start-up.
  story.services.remoteConfig().setValue("ZorvanLevelCap", "70");
  say("  the game carries its GoogleService-Info.plist, push is on (ZorvanPushNotificationEnabled)");
  say("  the publisher's remote configuration sets ZorvanLevelCap to 70");
}

void engagementScene(DemoContext& story) {
  story.step("The push sender registered the game; it sends the player a message while the game runs");
  auto& sender = story.services.push();
  std::string token;
  pumpUntil([&] {
    auto tokens = sender.tokens();
    if (tokens.empty()) return false;
    token = tokens.front();
    return sender.connected(token);
  });
  if (token.empty()) {
    say("  the game was not registered for push");
    return;
  }
  say("  registration token: " + token.substr(0, 18) + "...");
  const int before = story.game->heard("zorvanOnPushMessageReceived");
  sender.send(token, Json{{"aps", {{"alert", {{"title", "Energy"}, {"body", "Your energy is full"}}}}}},
              emulator::PushSenderService::Kind::notification);
  story.game->waitFor("zorvanOnPushMessageReceived", before);
  sender.send(token, Json{{"event", "weekend_sale"}});
  story.game->waitFor("zorvanOnPushMessageReceived", before + 1);

  story.step("The game reads its A/B values");
  say("  ABTestGetInteger(ZorvanLevelCap, 50) = " + std::to_string(ZorvanSDK::ABTestGetInteger("ZorvanLevelCap", 50)) +
      " (from the remote configuration)");
  say("  ABTestGetString(ZorvanShopLayout, \"grid\") = " + ZorvanSDK::ABTestGetString("ZorvanShopLayout", "grid") +
      " (no source has it: the default)");
}

}  // namespace demo
