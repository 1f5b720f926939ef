#pragma once

#include <string>

namespace zorvan::platform::ui {

enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
enum class FontDesign { standard, serif, rounded, monospaced };

// A font as a screen asks for it: the system font at a size, weight and design, or a registered
// font by name. The bold trait is kept apart from the weight: a text made bold keeps its font.
struct Font {
  std::string family;  // empty: the system font
  double size = 17;
  FontWeight weight = FontWeight::regular;
  FontDesign design = FontDesign::standard;
  bool bold = false;

  static Font system(double size, FontWeight weight = FontWeight::regular,
                     FontDesign design = FontDesign::standard) {
    return Font{"", size, weight, design, false};
  }
  static Font custom(std::string name, double size) {
    return Font{std::move(name), size, FontWeight::regular, FontDesign::standard, false};
  }
  // What a text shows with when nothing sets its font.
  static Font body() { return system(17); }

  Font withBoldTrait() const {
    Font copy = *this;
    copy.bold = true;
    return copy;
  }
  bool isSystem() const { return family.empty(); }
  bool operator==(const Font&) const = default;
};

}  // namespace zorvan::platform::ui
