// The player rates the game, writes what to improve, then reports a problem with the game's log.
#include <fstream>

#include <zorvan/ZorvanSDK.h>

#include "Scenes.h"
#include "emulator/Emulator.h"
#include "platform/application/Application.h"
#include "platform/ui/HostingController.h"

namespace demo {

using namespace zorvan;

void reviewAndTroubles(DemoContext& story) {
  auto& player = story.player;

  story.step("The game asks for a review; the player gives three stars and writes what to improve");
  ZorvanSDK::applicationReview();
  auto rate = player.waitForScreen();
  player.read("rate window");
  player.tapPicture("icStar", 2);
  player.read("rate window");
  // The card waits a moment on the chosen stars before the form takes its place.
  auto form = player.waitForScreen(rate);
  player.read("feedback form");
  player.type("More levels in the snow, please.");
  player.tap("Send");
  player.waitForScreen(form);
  player.read("thank-you card");
  player.tap("Ok");
  player.waitForGame();

  story.step("The player opens the troubles dialog and sends the game's log");
  // The demo keeps its terminal for the story, so it writes the log file the capture would have kept.
  std::ofstream(platform::Application::current()->documentsDirectory() + "/zorvan_log.log")
      << "Demo Quest: level 3 loaded\n";
  const auto uploadsBefore = story.services.account().logUploads().size();
  ZorvanSDK::showTroublesDialog();
  auto troubles = player.waitForScreen();
  player.read("troubles dialog");
  player.tap("Send log");
  pumpUntil([&] { return story.services.account().logUploads().size() > uploadsBefore; });
  pump(std::chrono::milliseconds(100));
  player.read("troubles dialog");
  say("  the account service holds " + std::to_string(story.services.account().logUploads().size() - uploadsBefore) +
      " log upload(s)");
  player.tapPicture("icon_close");
  player.waitForGame();
}

}  // namespace demo
