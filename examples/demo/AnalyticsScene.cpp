// The analytics part of the story: the game's events wait in the buffer until the player accepts
// the licence, then reach the four services (Firebase Analytics, Adjust, TikTok and the
// publisher's monitoring service), and the installation's attribution reaches the game once.
#include <fstream>

#include <zorvan/ZorvanSDK.h>

#include "core/container/Container.h"
#include "emulator/Emulator.h"
#include "platform/application/PropertyList.h"
#include "platform/adjust/AdjustClient.h"
#include "platform/tiktok/TiktokClient.h"
#include "telemetry/analytics/ZorvanAdjust.h"
#include "telemetry/analytics/ZorvanAnalytics.h"
#include "telemetry/analytics/ZorvanAnalyticsFirebase.h"
#include "telemetry/analytics/ZorvanTiktok.h"
#include "telemetry/analytics/ZorvanAnalyticsBufferProtocol.h"

#include "Scenes.h"

namespace demo {

using zorvan::Value;

// Fills `info` in place, replacing keys it already has, and writes the Firebase app file straight
// into `appDirectory`. That directory has to exist by then, since a file stream creates none.
void prepareAnalyticsApp(zorvan::emulator::Emulator& services, const std::filesystem::path& appDirectory, Value& info) {
  using zorvan::emulator::AdjustService;
  using zorvan::emulator::FirebaseAnalyticsService;
  using zorvan::emulator::TiktokService;
  std::ofstream(appDirectory / "GoogleService-Info.plist")
      << *zorvan::platform::serializePropertyList(services.firebaseProject().googleServiceInfo(),
                                                  zorvan::platform::PropertyListFormat::xml);
  info["ZorvanFirebaseApiSecret"] = FirebaseAnalyticsService::kApiSecret;
  info["ZorvanAdjustTrackEnabled"] = true;
  info["ZorvanAdjustAppToken"] = AdjustService::kAppToken;
  // The map is stored as JSON text inside one string value, hence the dump(). A level-up event is
  // meant to leave as lvl001, the token analyticsAfterTheLicence looks for in Adjust's list.
  info["ZorvanAdjustEventMap"] = Value{{"level-up", "lvl001"}, {"sdk_initialized", "ini001"}}.dump();
  info["TiktokAppSecret"] = TiktokService::kAccessToken;
  info["TiktokID"] = TiktokService::kTiktokAppId;
  info["TiktokAppID"] = TiktokService::kAppId;
  info["ZorvanTiktokEnabled"] = true;
  services.adjust().setAttribution(
      Value{{"tracker_token", "t0k3n1"}, {"tracker_name", "Winter sale"}, {"network", "Video"}, {"campaign", "winter"}});
}

namespace {

// Joins one field of each item for printing. An item without `key` still shows up as "?", so two
// events of which the second has no token read "lvl001, ?", and an empty list reads "(nothing)".
std::string names(const std::vector<Value>& items, const char* key) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ", ") + item.value(key, std::string("?"));
  return out.empty() ? "(nothing)" : out;
}

}  // namespace

// Has to run while the licence is still open, and before analyticsAfterTheLicence, which expects
// the events left here. The two level-up calls differ in their level so that the printed buffer
// shows which one was kept: level 3.
void analyticsBeforeTheLicence(DemoContext& story) {
  auto analytics = zorvan::Container::shared()->resolve<zorvan::ZorvanAnalytics>();
  story.step("The game tracks its own events before the player has accepted the licence");
  zorvan::ZorvanSDK::analyticsTrackWithEvent("level-up", Value{{"level", 2}});
  zorvan::ZorvanSDK::analyticsTrackWithEvent("shop-open", std::nullopt);
  zorvan::ZorvanSDK::analyticsTrackWithEvent("level-up", Value{{"level", 3}});
  zorvan::ZorvanSDK::analyticsTrackWithEvent("sdk_purchase", Value{{"af_revenue", "999"}});  // the library's own: ignored
  // Tracking goes on after the calls return, so the buffer is read only once the analytics are
  // idle; read earlier, it could lack the last events.
  analytics->waitUntilIdle();
  // A buffer without values counts as an empty object, which leaves the loop below nothing to
  // print.
  auto buffered = analytics->buffer()->getValues().value_or(Value::object());
  std::string waiting;
  for (const auto& [name, properties] : buffered.items()) {
    // Only `level` is printed, and only where it exists: level-up reads "level-up (level 3)",
    // while shop-open, tracked without properties, is just its name.
    waiting += (waiting.empty() ? "" : ", ") + name + (properties.contains("level") ? " (level " + properties["level"].dump() + ")" : "");
  }
  say("  waiting in the buffer, the latest of each name: " + waiting);
}

void analyticsAfterTheLicence(DemoContext& story) {
  auto analytics = zorvan::Container::shared()->resolve<zorvan::ZorvanAnalytics>();
  story.step("With the licence accepted, the game's next event takes the buffer along to every service");
  zorvan::ZorvanSDK::analyticsTrackWithEvent("tutorial-done", Value{{"seconds", 95}});
  auto& services = story.services;
  // Waits in slices of 1 ms inside pumpUntil instead of one long block, so the main queue keeps
  // running in between. Level-up and shop-open from the buffer and the new tutorial-done make the
  // three monitoring events. If the limit passes first, the story goes on and prints what has
  // arrived.
  pumpUntil([&] {
    return analytics->waitUntilIdle(std::chrono::milliseconds(1)) && analytics->buffer()->getValues().value_or(Value::object()).empty() &&
           services.monitoring().events().size() >= 3;
  });
  // The outside services' clients send on their own threads.
  const auto bound = std::chrono::seconds(10);
  auto sinks = analytics;
  // The waiting methods belong to the concrete classes, not to the interfaces the analytics hand
  // out, hence the casts.
  std::dynamic_pointer_cast<zorvan::ZorvanAnalyticsFirebase>(sinks->analyticsFirebase())->waitUntilSent(bound);
  // Both the cast and client() can come back null, and then there is nothing to wait for. TikTok
  // below is treated the same way.
  if (auto adjust = std::dynamic_pointer_cast<zorvan::ZorvanAdjust>(sinks->adjust()); adjust && adjust->client()) {
    adjust->client()->waitIdle(bound);
  }
  if (auto tiktok = std::dynamic_pointer_cast<zorvan::ZorvanTiktok>(sinks->tikTok()); tiktok && tiktok->client()) {
    tiktok->client()->waitIdle(bound);
  }
  pump(std::chrono::milliseconds(50));  // the monitoring answers come on the main queue
  say("  Firebase Analytics received: " + names(services.firebaseAnalytics().events(), "name"));
  say("  Adjust received (event tokens): " + names(services.adjust().events(), "event_token"));
  say("  TikTok received: " + names(services.tiktok().events(), "event"));
  say("  monitoring service received: " + names(services.monitoring().events(), "event_type"));
  // Picks out the level-up by its mapped token, because Adjust's events carry tokens, not the
  // game's names.
  for (const auto& event : services.adjust().events()) {
    if (event.value("event_token", "") == "lvl001") {
      say("  Adjust's level-up carries partner parameters " + event.value("partner_params", Value::object()).dump());
    }
  }
  // The count must be exactly 1: a second callback reads "not once", just as a missing one does.
  say(std::string("  the install attribution reached the game ") +
      (story.game->heard("zorvanOnGetAnalyticsWithConversionData") == 1 ? "once" : "not once"));
}

}  // namespace demo
