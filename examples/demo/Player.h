// The player's side of the library's screens: the game's window on screen, what the top screen
// shows, and the player's taps on it.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace zorvan::platform {
class HostingController;
class ViewController;
class Window;
}  // namespace zorvan::platform

namespace demo {

class Player {
 public:
  // The game's window as the host gives it at launch. Each screen read is also drawn into a PNG
  // in `pictures` (made when missing; none saved when empty).
  explicit Player(std::string pictures = {});
  ~Player();

  // The library's screen on top of the game, drawn up to date; none while only the game shows.
  std::shared_ptr<zorvan::platform::HostingController> screen();
  // Runs the frames until a library screen other than `previous` is on top (or the time is out).
  std::shared_ptr<zorvan::platform::HostingController> waitForScreen(
      const std::shared_ptr<zorvan::platform::HostingController>& previous = nullptr,
      std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Runs the frames until the game's own controller is on top again.
  bool waitForGame(std::chrono::milliseconds limit = std::chrono::seconds(5));

  // Prints every text the top screen shows, in reading order, under `name`, and saves its picture
  // as "<number>-<name>.png".
  void read(const std::string& name);
  // Whether the top screen shows this text.
  bool shows(const std::string& text);
  // Taps the button (or tappable text) that reads `label`; prints what the player did.
  bool tap(const std::string& label);
  // Taps the `index`-th picture (from 0, in reading order) whose name starts with `name`.
  bool tapPicture(const std::string& name, std::size_t index = 0);
  // Types into the top screen's text box.
  bool type(const std::string& text);

 private:
  std::shared_ptr<zorvan::platform::ViewController> top() const;

  void savePicture(const std::string& name);

  std::string pictures_;
  int saved_ = 0;
  std::shared_ptr<zorvan::platform::Window> window_;
  std::shared_ptr<zorvan::platform::ViewController> game_;
};

}  // namespace demo
