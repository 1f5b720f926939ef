#pragma once

#include <optional>
#include <string>

#include "platform/ui/ButtonStyle.h"

namespace zorvan {

// How one of the library's button styles draws a label, in this order: frame it across the
// offered width at a fixed height, colour its text, set its font, add inner spacing, then put a
// rounded rectangle (corner 5, continuous) behind it: filled, or outlined over the system
// background. An empty entry leaves the label as the screen made it.
struct ButtonLook {
  enum class Background { fill, outline };

  std::optional<double> height;
  std::optional<platform::ViewColor> textColor;
  bool systemFont = false;  // the system font of size 14
  bool spaced = false;
  std::optional<double> spacing;  // with spaced: none is the platform's standard amount
  Background background = Background::fill;
  platform::ViewColor backgroundColor;
};

// A style drawn from its row of the table of looks.
class TableButtonStyle : public platform::ui::ButtonStyle {
 public:
  std::string name() const override { return name_; }
  platform::ui::Node makeBody(const platform::ui::ButtonStyleConfiguration& configuration) const override;
  const ButtonLook& look() const { return look_; }

 protected:
  explicit TableButtonStyle(std::string name);
  TableButtonStyle(std::string name, ButtonLook look) : name_(std::move(name)), look_(std::move(look)) {}

 private:
  std::string name_;
  ButtonLook look_;
};

#define ZORVAN_TABLE_BUTTON_STYLE(Name)                        \
  class Name final : public TableButtonStyle {                 \
   public:                                                     \
    Name() : TableButtonStyle(#Name) {}                        \
  };

ZORVAN_TABLE_BUTTON_STYLE(RoublesButtonStyle1)
ZORVAN_TABLE_BUTTON_STYLE(RoublesButtonStyle2)
ZORVAN_TABLE_BUTTON_STYLE(ProfileButtonStyle)
ZORVAN_TABLE_BUTTON_STYLE(AppleButtonStyleLight)
ZORVAN_TABLE_BUTTON_STYLE(AppleButtonStyleDark)
ZORVAN_TABLE_BUTTON_STYLE(AppleButtonStyleDark2)
ZORVAN_TABLE_BUTTON_STYLE(ProfileOneButtonStyle)
ZORVAN_TABLE_BUTTON_STYLE(DarkProfileTwoButtonStyle)
ZORVAN_TABLE_BUTTON_STYLE(LightProfileTwoButtonStyle)
ZORVAN_TABLE_BUTTON_STYLE(RateBlueButtonStyle)
ZORVAN_TABLE_BUTTON_STYLE(RateGerenButtonStyle)
ZORVAN_TABLE_BUTTON_STYLE(MainButtonStyle)
ZORVAN_TABLE_BUTTON_STYLE(GreenAlertButtonStyle)
ZORVAN_TABLE_BUTTON_STYLE(RedAlertButtonStyle)

#undef ZORVAN_TABLE_BUTTON_STYLE

// Text and outline in a colour the screen chooses (hex text).
class DefaultButtonStyle final : public TableButtonStyle {
 public:
  explicit DefaultButtonStyle(std::string color);
  const std::string& color() const { return color_; }

 private:
  std::string color_;
};

}  // namespace zorvan
