#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorvan {

// A colour of the screen: sRGB components and opacity, each from 0 to 1.
struct ZorvanScreenColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double opacity = 1;
  bool operator==(const ZorvanScreenColor&) const = default;
};

// A rectangle in window points, from the window's top-left corner.
struct ZorvanScreenRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const ZorvanScreenRect&) const = default;
};

// One element of the screen the library shows, laid out in the window.
struct ZorvanScreenElement {
  enum class Kind { stack, text, image, button, spacer, shape, color, scroll, progress, input, web, other };
  Kind kind = Kind::other;
  ZorvanScreenRect frame;         // the whole element, with its padding and frames
  ZorvanScreenRect contentFrame;  // its content inside them
  // What the game can name it by in ZorvanScreen::tap: the element's own identifier, or the
  // localisation key of a text; empty when it has none.
  std::string identifier;
  std::string text;                              // a text's (or a text input's) text
  double fontSize = 0;                           // a text's point size
  bool bold = false;                             // a text's weight
  std::string image;                             // a picture's name in the resource bundle
  std::optional<ZorvanScreenColor> foreground;   // the colour a text, shape or picture shows in
  std::optional<ZorvanScreenColor> background;   // its own background colour, if any
  double cornerRadius = 0;                       // rounding of its clip shape, if any
  bool tappable = false;                         // a button, or something with a tap action
  bool enabled = true;
  std::vector<ZorvanScreenElement> children;     // in drawing order
};

// What a desktop game does in place of the phone's compositor for the library's screens: it
// reads the screen the library shows over the game's window, can have it drawn, and hands it the
// player's taps, typing and back action. The window is the application's key window, which the
// game has from ZorvanHost::application(). Call all of these on the game's main thread (the one
// that calls ZorvanHost::runMainQueueOnce); only savePng touches the disk. What a tap or typing
// changes shows after the next ZorvanHost::runMainQueueOnce().
class ZorvanScreen {
 public:
  // The window's size in points (390 x 844 until the game sets its own); the screens are laid
  // out again for a new size.
  static void setWindowSize(double width, double height);
  static ZorvanScreenRect windowBounds();

  // The screen shown on top (the last one the library presented), laid out; none while only the
  // game shows.
  static std::optional<ZorvanScreenElement> presented();

  // The library's screens over the window, drawn into width x height pixels of RGBA (8 bits
  // each, not premultiplied, rows top first): the window scaled to fit, transparent where the
  // game shows through. Empty when a side is not from 1 to 4096.
  static std::vector<std::uint8_t> draw(int width, int height);
  // The same drawing written as a PNG file (replaced whole); false when it cannot be written.
  static bool savePng(const std::string& path, int width, int height);

  // A tap at a point in window points: the top-most button or tap action under it runs. False
  // when nothing there takes taps, or it is disabled.
  static bool tap(double x, double y);
  // A tap on the element with this identifier (see ZorvanScreenElement::identifier).
  static bool tap(const std::string& identifier);
  // Text typed by the player into the screen's text field. False when it has none.
  static bool typeText(const std::string& text);
  // The player's back or close action (the Escape key): the screen's cancel or close control
  // when it has one, else the screen is dismissed as a swipe down dismisses it. False when no
  // screen of the library is shown or it cannot be dismissed.
  static bool back();
};

}  // namespace zorvan
