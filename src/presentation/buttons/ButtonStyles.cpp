/*
 * Draws button labels from a table of looks keyed by style name. A style's constructor copies its
 * row out of the table, or is handed a row directly, and makeBody() then wraps the label one
 * modifier at a time as that row says. The table is built on first use and shared by the styles
 * that look themselves up by name.
 */
#include "presentation/buttons/ButtonStyles.h"

#include <map>

#include "presentation/color/ColorFromHex.h"

namespace zorvan {

using namespace platform::ui;
using platform::ViewColor;
using Fill = ButtonLook::Background;

namespace {

// Keeps the table to one line per style; the arguments follow the field order of ButtonLook, which
// the aggregate initialisation relies on.
ButtonLook row(std::optional<double> height, std::optional<ViewColor> text, bool font, bool spaced,
               std::optional<double> spacing, Fill background, ViewColor color) {
  return ButtonLook{height, std::move(text), font, spaced, spacing, background, std::move(color)};
}

// The library's styles. Heights are the label's frame before inner spacing.
const std::map<std::string, ButtonLook>& table() {
  // The map is allocated once and never deleted, so styles can still be constructed while other
  // static objects are being destroyed at exit.
  static const auto* looks = [] {
    const auto white = ViewColor::white();
    const auto green = colorFromHex("21C859");
    const auto blue = colorFromHex("7676F8");
    const auto none = std::nullopt;
    return new std::map<std::string, ButtonLook>{
        {"RoublesButtonStyle1", row(20, white, true, true, none, Fill::fill, green)},
        {"RoublesButtonStyle2", row(20, white, true, true, none, Fill::fill, blue)},
        {"ProfileButtonStyle", row(20, white, true, true, none, Fill::fill, blue)},
        {"AppleButtonStyleLight", row(20, white, true, true, none, Fill::fill, colorFromHex("#1a1a1a"))},
        {"AppleButtonStyleDark", row(20, ViewColor::black(), true, true, none, Fill::fill, white)},
        {"AppleButtonStyleDark2", row(none, none, false, false, none, Fill::fill, white)},
        {"ProfileOneButtonStyle", row(20, blue, true, true, none, Fill::outline, blue)},
        {"DarkProfileTwoButtonStyle",
         row(11, colorFromHex("706863"), true, true, 3, Fill::fill, ViewColor::clear())},
        {"LightProfileTwoButtonStyle",
         row(11, colorFromHex("959398"), true, true, 3, Fill::fill, ViewColor::clear())},
        {"RateBlueButtonStyle", row(40, white, false, false, none, Fill::fill, blue)},
        {"RateGerenButtonStyle", row(40, white, false, false, none, Fill::fill, green)},
        {"MainButtonStyle", row(40, white, false, false, none, Fill::fill, green)},
        {"GreenAlertButtonStyle", row(40, white, false, false, none, Fill::fill, green)},
        {"RedAlertButtonStyle", row(40, ViewColor::red(), false, false, none, Fill::outline, ViewColor::red())},
    };
  }();
  return *looks;
}

Shape buttonShape() { return Shape::roundedRectangle(5, 5, CornerStyle::continuous); }

}  // namespace

// The name must be a key of the table, because at() throws std::out_of_range otherwise. The
// header's macro passes the class name as text, so renaming a style class means renaming its row
// too.
TableButtonStyle::TableButtonStyle(std::string name) : name_(std::move(name)), look_(table().at(name_)) {}

Node TableButtonStyle::makeBody(const ButtonStyleConfiguration& configuration) const {
  Node body = configuration.label;
  if (look_.height) {
    FlexibleFrame frame;
    frame.minWidth = 0;
    frame.maxWidth = kInfinity;
    // Equal minimum and maximum pin the height, while the zero to infinity width lets the label
    // stretch.
    frame.minHeight = look_.height;
    frame.maxHeight = look_.height;
    body = std::move(body).frame(frame);
  }
  if (look_.textColor) body = std::move(body).foregroundColor(*look_.textColor);
  if (look_.systemFont) body = std::move(body).font(Font::system(14));
  // Padding comes after the frame and before the background, so it adds to the height and is
  // covered by the shape: a row of height 11 with spacing 3 gives 11 + 3 + 3 = 17.
  if (look_.spaced) body = std::move(body).padding(Edges::all(), look_.spacing);
  if (look_.background == Fill::fill) {
    return std::move(body).background(fill(buttonShape(), look_.backgroundColor));
  }
  return std::move(body).background(
      stroke(buttonShape(), look_.backgroundColor, StrokeStyle{}).background(color(ViewColor::systemBackground())));
}

// The base is initialised before color_, so both colours are read from hex before it is moved
// away.
DefaultButtonStyle::DefaultButtonStyle(std::string hex)
    : TableButtonStyle("DefaultButtonStyle", row(40, colorFromHex(hex), true, false, std::nullopt,
                                                 Fill::outline, colorFromHex(hex))),
      color_(std::move(hex)) {}

}  // namespace zorvan
