/*
 * Acts as the player on the library's screens: it finds the topmost controller, reads or taps it
 * through the UI query helpers and prints what was done. game_, the window's root controller taken
 * at construction, is the fixed point: top follows the chain of presented controllers from it, and
 * the game counts as visible when that chain is empty. The screen is looked up afresh in each
 * call, so a tap meets whatever is on top at that moment. Waiting for a new screen is left to
 * waitForScreen and waitForGame.
 */
#include "Player.h"

#include <cstdio>
#include <filesystem>

#include <zorvan/ZorvanScreen.h>

#include "DemoGame.h"
#include "platform/ui/ApplicationScenes.h"
#include "platform/ui/HostWindow.h"
#include "platform/ui/HostingController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/ui/UiQuery.h"

namespace demo {

using namespace zorvan;

Player::Player(std::string pictures) : pictures_(std::move(pictures)) {
  window_ = platform::hostWindow();
  game_ = window_->rootViewController();
  if (!pictures_.empty()) std::filesystem::create_directories(pictures_);
}

void Player::savePicture(const std::string& name) {
  if (pictures_.empty()) return;
  char number[8];
  // The number rises before the picture is written, so a failed save leaves a gap. The third one,
  // "licence agreement", becomes "03-licence-agreement.png".
  std::snprintf(number, sizeof number, "%02d-", ++saved_);
  std::string file = number + name;
  for (auto& c : file) {
    // A slash would otherwise be taken for a directory in the path.
    if (c == ' ' || c == ',' || c == '/') c = '-';
  }
  const auto bounds = ZorvanScreen::windowBounds();
  const auto path = pictures_ + "/" + file + ".png";
  if (ZorvanScreen::savePng(path, static_cast<int>(bounds.width), static_cast<int>(bounds.height))) {
    say("  picture " + path);
  }
}

Player::~Player() { platform::ApplicationScenes::shared().reset(); }

std::shared_ptr<platform::ViewController> Player::top() const {
  auto top = game_;
  while (auto next = top->presentedViewController()) top = next;
  return top;
}

std::shared_ptr<platform::HostingController> Player::screen() {
  auto host = std::dynamic_pointer_cast<platform::HostingController>(top());
  // Called for its effect, bringing the node tree up to date; the result is dropped.
  if (host) host->rootNode();
  return host;
}

std::shared_ptr<platform::HostingController> Player::waitForScreen(
    const std::shared_ptr<platform::HostingController>& previous, std::chrono::milliseconds limit) {
  // With no `previous`, any library screen will do. A timeout isn't reported: the last line then
  // returns whatever is on top, perhaps `previous` itself or null, so callers compare the result.
  pumpUntil([&] { auto now = screen(); return now && now != previous; }, limit);
  pump(std::chrono::milliseconds(100));  // what the screen does as it appears
  return screen();
}

bool Player::waitForGame(std::chrono::milliseconds limit) {
  return pumpUntil([&] { return top() == game_; }, limit);
}

void Player::read(const std::string& name) {
  auto shown = screen();
  if (!shown) {
    say("  (no screen of the library is shown)");
    return;
  }
  std::string line;
  for (const auto& text : testing::ui::texts(*shown)) {
    // Skipped so that no empty field appears between two separators.
    if (text.empty()) continue;
    line += (line.empty() ? "" : " | ") + text;
  }
  say("  screen  " + name + ": " + line);
  savePicture(name);
}

bool Player::shows(const std::string& text) {
  auto shown = screen();
  return shown && static_cast<bool>(testing::ui::find(*shown, text));
}

bool Player::tap(const std::string& label) {
  auto shown = screen();
  // The helper runs only if a screen is up; a missing screen and a missing label print the same
  // line.
  const bool tapped = shown && testing::ui::tap(*shown, label);
  say("  player taps \"" + label + "\"" + (tapped ? "" : " (nothing there to tap)"));
  return tapped;
}

bool Player::tapPicture(const std::string& name, std::size_t index) {
  auto shown = screen();
  bool tapped = false;
  if (shown) {
    // rfind with position 0 matches only at the start of the name, so "icon_close" also finds
    // "icon_close_dark". The type is tested before as<> reads the image.
    auto pictures = testing::ui::findAll(shown->rootNode(), [&](const platform::ui::Node& node) {
      return node.is<platform::ui::ImageContent>() &&
             node.as<platform::ui::ImageContent>().image.name().rfind(name, 0) == 0;
    });
    // An index past the last match counts as nothing to tap. The line below counts from 1, so
    // index 0 prints as picture 1.
    tapped = index < pictures.size() && testing::ui::tap(pictures[index]);
  }
  say("  player taps picture " + std::to_string(index + 1) + " \"" + name + "...\"" +
      (tapped ? "" : " (nothing there to tap)"));
  return tapped;
}

bool Player::type(const std::string& text) {
  auto shown = screen();
  const bool typed = shown && testing::ui::typeText(*shown, text);
  say("  player types \"" + text + "\"" + (typed ? "" : " (no text box)"));
  return typed;
}

}  // namespace demo
