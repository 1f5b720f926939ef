// The tracking question of the first start: the system's prompt, and the library's card after a
// refusal.
#include "Scenes.h"
#include "platform/tracking/TrackingAuthorization.h"

namespace demo {

using namespace zorvan;

void trackingPromptAtStart(DemoContext& story) {
  using Status = platform::TrackingAuthorizationStatus;
  auto& player = story.player;
  story.step("The system asks whether the game may track the player; the player refuses");
  // Nothing on this desktop shows the system's prompt: its answer is a setting
  // (ZORVAN_TRACKING_ANSWER), a refusal when unset.
  auto authorization = platform::trackingAuthorization();
  pumpUntil([&] { return authorization->status() != Status::notDetermined; }, std::chrono::seconds(5));
  if (authorization->status() != Status::denied) {
    say("  tracking was not refused: the library shows no card");
    return;
  }
  // After a refusal the library offers the system's settings on a card of its own.
  if (!player.waitForScreen()) {
    say("  (the library showed no card)");
    return;
  }
  player.read("tracking card");
  player.tap("Skip");
  say(std::string("  the game is on top again: ") + (player.waitForGame() ? "yes" : "no"));
}

}  // namespace demo
