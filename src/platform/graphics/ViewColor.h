#pragma once

#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/ColorScheme.h"

namespace zorvan::platform {

// A colour as screens use it: one fixed sRGB value, or a system colour with a value per colour
// scheme (the system background follows light and dark mode). System colours carry their name so
// tests and logs can tell them apart from a fixed colour of the same value.
class ViewColor {
 public:
  ViewColor() = default;  // opaque black
  explicit ViewColor(Color color) : light_(color), dark_(color) {}
  ViewColor(Color light, Color dark, std::string name)
      : light_(light), dark_(dark), name_(std::move(name)) {}

  static ViewColor rgb(double red, double green, double blue, double opacity = 1) {
    return ViewColor(Color{red, green, blue, opacity});
  }
  // A grey level with opacity.
  static ViewColor white(double white, double opacity) { return rgb(white, white, white, opacity); }

  // The framework's named colours.
  static ViewColor white();
  static ViewColor black();
  static ViewColor clear();
  static ViewColor red();
  static ViewColor green();
  static ViewColor blue();
  // Text colour of the scheme: black in light mode, white in dark mode.
  static ViewColor primary();
  // Background of a screen: white in light mode, black in dark mode.
  static ViewColor systemBackground();
  // Tint of the default button style.
  static ViewColor accent();

  Color resolve(ColorScheme scheme) const { return scheme == ColorScheme::dark ? dark_ : light_; }
  const Color& light() const { return light_; }
  const Color& dark() const { return dark_; }
  const std::string& name() const { return name_; }
  bool isDynamic() const { return !(light_ == dark_); }
  ViewColor withOpacity(double opacity) const;

  bool operator==(const ViewColor&) const = default;

 private:
  Color light_;
  Color dark_;
  std::string name_;
};

}  // namespace zorvan::platform
